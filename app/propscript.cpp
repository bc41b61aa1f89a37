/*
 * Runs a test script over the prop plug-in, read from the VEXAL_PROP_SCRIPT environment variable
 * as steps split on '|'. next() takes one step at a time and retries a step that is not ready
 * every 100 ms. Steps send synthetic key and mouse events into the table and the plug-in's
 * windows. look() traces the plug-in windows' wallet, status and counter labels whenever they
 * change, after each step and after every frame the plug-in is handed. A 100 ms poll clicks an
 * offered chest according to the last chest step, and the round-message hook traces the chest
 * label at the fourth settlement record after a deal.
 */
#include "app/propscript.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

#include "app/chests.h"
#include "app/mainloop.h"
#include "app/props.h"
#include "model/session.h"
#include "net/frame.h"
#include "rules/card.h"
#include "platform/trace.h"
#include "table/chestview.h"
#include "table/mainform.h"

namespace vexal {

namespace {

constexpr int kPollMs = 100;
// A person takes a moment to pick a chest once they are offered.
constexpr int kChestClickDelayMs = 700;

// Sends the press and then the release synchronously through sendEvent, so the target has handled
// both before this returns.
void key(QWidget* target, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
    QCoreApplication::sendEvent(target, &release);
}

// Press and release land at the widget's centre; the release reports no buttons still held.
void click(QWidget* target) {
    const QPointF local(target->rect().center());
    const QPointF global(target->mapToGlobal(target->rect().center()));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

// Empty when there is no QLabel of that name, so a missing label reads the same as a blank one.
QString textOf(const QWidget* parent, const QString& name) {
    const auto* label = parent->findChild<const QLabel*>(name);
    return label ? label->text() : QString();
}

// True only when logged in and every player record has a nickname; with no player records it is
// just the login flag.
bool seated(const SessionState& st) {
    bool all = st.loggedIn;
    for (const PlayerRecord& p : st.players)
        all = all && !p.nickname.empty();
    return all;
}

}  // namespace

PropScript::PropScript(MainLoop& loop, MainForm& form, TableProps& props, const QString& script)
    : QObject(&loop),
      m_loop(loop),
      m_form(form),
      m_props(props),
      m_steps(script.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
    // afterFrame is replaced, not chained, while afterRoundMessage keeps any earlier hook and
    // calls it first.
    props.afterFrame = [this] { look(); };
    auto previous = std::move(loop.afterRoundMessage);
    loop.afterRoundMessage = [this, previous](const RoundMessage& m) {
        if (previous)
            previous(m);
        roundMessage(m);
    };
    // The chest poll runs for the script's whole life, apart from the steps.
    auto* chests = new QTimer(this);
    connect(chests, &QTimer::timeout, this, &PropScript::lookAtChests);
    chests->start(kPollMs);
    // The first step runs once the event loop is running.
    QTimer::singleShot(0, this, &PropScript::next);
}

void PropScript::next() {
    if (m_steps.isEmpty())
        return;
    const QString step = m_steps.first();
    // A step that is not ready stays at the front and is tried again after 100 ms.
    if (!ready(step)) {
        QTimer::singleShot(kPollMs, this, &PropScript::next);
        return;
    }
    m_steps.removeFirst();
    trace("prop-script", step);
    // mid(5) skips "wait:", so "wait:500" waits 500 ms, and a non-number waits 0.
    if (step.startsWith(QStringLiteral("wait:"))) {
        QTimer::singleShot(step.mid(5).toInt(), this, &PropScript::next);
        return;
    }
    // The windows are looked at once the step has run, and the next step follows 50 ms later.
    runStep(step);
    look();
    // Each step gets a moment for the windows to answer, as a person's next action would.
    QTimer::singleShot(50, this, &PropScript::next);
}

// Only the three until steps can hold the script back; every other step counts as ready.
// until:dealt needs a running round and cards in the round state's first hand.
bool PropScript::ready(const QString& step) const {
    const SessionState& st = m_form.state();
    if (step == QStringLiteral("until:login"))
        return st.loggedIn;
    if (step == QStringLiteral("until:seated"))
        return seated(st);
    if (step == QStringLiteral("until:dealt"))
        return st.roundRunning && m_loop.round().state().hands[0].count > 0;
    return true;
}

void PropScript::runStep(const QString& step) {
    // For "key:F3", n is 3 and Qt::Key_F3 is sent. Numbers outside 1..6, and verbs not handled
    // below, do nothing.
    const QStringList parts = step.split(QLatin1Char(':'));
    const QString& what = parts.value(0);
    if (what == QStringLiteral("key")) {
        const int n = parts.value(1).mid(1).toInt();
        if (n >= 1 && n <= 6)
            key(&m_form, Qt::Key_F1 + n - 1);
    } else if (what == QStringLiteral("type")) {
        // Ctrl+A selects the field's content first, so the typed text replaces it. section from
        // field 2 keeps later colons, so "type:note:a:b" types "a:b". Letters and digits send
        // their upper-case code; other characters send Key_unknown with the character as text.
        QWidget* field = pluginWidget(parts.value(1));
        if (!field) {
            trace("prop-script", QStringLiteral("no field %1").arg(parts.value(1)));
            return;
        }
        field->setFocus();
        key(field, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : step.section(QLatin1Char(':'), 2))
            key(field, c.isLetterOrNumber() ? int{c.toUpper().unicode()} : int{Qt::Key_unknown}, Qt::NoModifier,
                QString(c));
    } else if (what == QStringLiteral("click")) {
        QWidget* button = pluginWidget(parts.value(1));
        if (button)
            click(button);
        else
            trace("prop-script", QStringLiteral("no button %1").arg(parts.value(1)));
    } else if (what == QStringLiteral("chest")) {
        // Any word other than wait or share is taken as a chest number to click, and a non-number
        // gives chest 0.
        const QString how = parts.value(1);
        if (how == QStringLiteral("wait")) {
            m_chestChoice = ChestChoice::Wait;
        } else if (how == QStringLiteral("share")) {
            m_chestChoice = ChestChoice::Share;
            m_chestIndex = parts.value(2).toInt();
        } else {
            m_chestChoice = ChestChoice::Click;
            m_chestIndex = how.toInt();
        }
    }
}

// A top-level window matches by its own name. Children are searched only inside windows named
// propWindow and counterStrip, and the first match in topLevelWidgets order wins.
QWidget* PropScript::pluginWidget(const QString& name) const {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == name)
            return window;
        if (window->objectName() != QStringLiteral("propWindow") &&
            window->objectName() != QStringLiteral("counterStrip"))
            continue;
        if (auto* w = window->findChild<QWidget*>(name))
            return w;
    }
    return nullptr;
}

void PropScript::look() {
    if (const QWidget* window = pluginWidget(QStringLiteral("propWindow"))) {
        const QString wallet = QStringLiteral("purse %1 | bank %2 | held %3 %4 %5")
                                   .arg(textOf(window, QStringLiteral("purse")), textOf(window, QStringLiteral("bank")),
                                        textOf(window, QStringLiteral("held1")), textOf(window, QStringLiteral("held2")),
                                        textOf(window, QStringLiteral("held3")));
        // Traced only when the text differs from the last text seen, so the trace shows changes
        // rather than every look.
        if (wallet != m_wallet) {
            m_wallet = wallet;
            trace("prop-wallet", wallet);
        }
        const QString status = textOf(window, QStringLiteral("status"));
        if (status != m_status) {
            m_status = status;
            // A blank status is stored but not traced.
            if (!status.isEmpty())
                trace("prop-status", status);
        }
    }
    // The fifteen labels unseen0..unseen14 are joined with spaces. When the strip is gone or
    // hidden, "hidden" is traced once, and only if counts had been shown.
    const QWidget* strip = pluginWidget(QStringLiteral("counterStrip"));
    if (strip && strip->isVisible()) {
        QStringList counts;
        for (int i = 0; i < 15; ++i)
            counts << textOf(strip, QStringLiteral("unseen%1").arg(i));
        const QString shown = counts.join(QLatin1Char(' '));
        if (shown != m_counts) {
            m_counts = shown;
            trace("prop-counter", shown);
        }
    } else if (!m_counts.isEmpty()) {
        m_counts.clear();
        trace("prop-counter", QStringLiteral("hidden"));
    }
}

void PropScript::lookAtChests() {
    ChestView& view = m_props.chests().view();
    // An offer is any of the first five chests, or fewer if the view has fewer, being clickable.
    // m_chestOffered is cleared while nothing is offered, so each new offer is handled once and
    // later polls during it return early.
    bool offered = false;
    for (int c = 0; c < 5 && c < view.chestCount(); ++c)
        offered = offered || view.chestClickable(c);
    if (!offered) {
        m_chestOffered = false;
        return;
    }
    if (m_chestOffered)
        return;
    m_chestOffered = true;

    // The seats the round's results give a chest, in seat order, as the count-up will name them.
    const props::ScoreInfo& score = m_props.lastScore();
    // Seats are walked in order 0..3, and each seat's result is looked up by its position relative
    // to the own seat. A seat counts as a winner when its result has a name or extra lines, and
    // firstWinner keeps the lowest such seat.
    const int own = seatOfBit(m_form.state().own.seatBit);
    int firstWinner = -1;
    QStringList winners;
    for (int seat = 0; seat < 4; ++seat) {
        const int r = relativeSeat(seat, own);
        const props::ChestResult& result = score.results[static_cast<size_t>(r)];
        if (result.name.empty() && result.extraLines.empty())
            continue;
        if (firstWinner < 0)
            firstWinner = seat;
        winners << QString::number(seat);
    }
    trace("prop-chest", QStringLiteral("offered; winning seats %1").arg(winners.join(QStringLiteral(", "))));

    // Click mode always clicks, and share mode clicks only when the own seat is the first winner.
    // The note about letting the countdown run is skipped when no chest step was given.
    const bool clicks = m_chestChoice == ChestChoice::Click ||
                        (m_chestChoice == ChestChoice::Share && firstWinner == own);
    if (!clicks) {
        if (m_chestChoice != ChestChoice::None)
            trace("prop-chest", QStringLiteral("letting the countdown run out"));
        return;
    }
    // Clamped to 0..4, so "chest:7" clicks chest 4. After the 700 ms delay the chest is checked
    // again, since the offer may have ended.
    const int chest = std::clamp(m_chestIndex, 0, 4);
    QTimer::singleShot(kChestClickDelayMs, this, [this, chest] {
        ChestView& v = m_props.chests().view();
        if (!v.chestClickable(chest)) {
            trace("prop-chest", QStringLiteral("chest %1 no longer offered").arg(chest));
            return;
        }
        trace("prop-chest", QStringLiteral("clicks chest %1").arg(chest));
        click(v.chest(chest));
    });
}

void PropScript::roundMessage(const RoundMessage& message) {
    // A deal resets the count, and only settlement records reach the increment, so the trace fires
    // at the fourth record after a deal. A view without LbProp traces an empty result.
    if (std::holds_alternative<Deal>(message))
        m_recordsSinceDeal = 0;
    if (!std::holds_alternative<SettlementRecord>(message) || ++m_recordsSinceDeal != 4)
        return;
    // The fourth record went on past the chest round: what its label ended on.
    ChestView& view = m_props.chests().view();
    const QString shown = view.LbProp ? view.LbProp->text() : QString();
    trace("prop-chest", QStringLiteral("result: %1").arg(QString(shown).replace(QLatin1Char('\n'), QStringLiteral(" / "))));
}

void installPropScript(MainLoop& loop, MainForm& form, TableProps& props) {
    // With the variable unset or empty no script is made. Otherwise the object is parented to the
    // loop and runs on its own timers.
    const QString script = qEnvironmentVariable("VEXAL_PROP_SCRIPT");
    if (!script.isEmpty())
        new PropScript(loop, form, props, script);
}

}  // namespace vexal
