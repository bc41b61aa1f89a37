/*
 * Carries out the prop plug-in model's steps against the plug-in host, the chest table, the bank
 * button and the main loop, and hands the plug-in's answers and the table's input back to the
 * model. The form's signals, the event filter, the main loop's hooks and the chest table's
 * callbacks all ask the model for steps and pass them to carryOut. carryOut dispatches each step
 * to one call and then checks whether the host has failed. The host is only filled in when a
 * plugin::Load step arrives, and task() reads the outbox only while the model reports ready and
 * loaded.
 */
#include "app/props.h"

#include <QEvent>
#include <QKeyEvent>

#include "app/chests.h"
#include "app/mainloop.h"
#include "core/overloaded.h"
#include "net/rings.h"
#include "platform/trace.h"
#include "table/bankbutton.h"
#include "table/chatview.h"
#include "table/mainform.h"

namespace vexal {

namespace {
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Copies the loader's outbox entry field for field into the model's PropOutboxItem.
PropOutboxItem outboxItemOf(const props::OutboxItem& item) {
    return PropOutboxItem{item.kind, item.text, item.frame, item.listA, item.listB};
}

// Takes the prop texts and bonus whole, and from each of the four result slots only the winner's
// name and extra lines, keeping the loader's slot order.
PropScoreInfo scoreInfoOf(const props::ScoreInfo& info) {
    PropScoreInfo out;
    out.propTexts = info.propTexts;
    out.propBonus = info.propBonus;
    for (size_t r = 0; r < 4; ++r) {
        out.winnerNames[r] = info.results[r].name;
        out.extraLines[r] = info.results[r].extraLines;
    }
    return out;
}

// Converts the model's seat description into the loader's SetUserinfo argument, field for field.
props::SeatInfo seatInfoOf(const PropSeat& s) {
    props::SeatInfo out;
    out.nickname = s.nickname;
    out.shownName = s.shownName;
    out.seatBit = s.seatBit;
    out.relativeSeat = s.relativeSeat;
    out.hasCredit = s.hasCredit;
    out.sex = s.sex;
    out.account = s.account;
    out.faceCode = s.faceCode;
    return out;
}
}  // namespace

// Parented to the loop, so Qt deletes it along with the loop.
TableProps::TableProps(MainLoop& loop, MainForm& form, SessionState& state, std::string programDir,
                       std::function<double()> random)
    : QObject(&loop),
      m_loop(loop),
      m_form(form),
      m_state(state),
      m_programDir(std::move(programDir)),
      m_model(state),
      m_chests(std::make_unique<ChestTable>(form, std::move(random))) {
    // Most chest-table callbacks ask the model for steps. onChatLine builds its step itself,
    // onStrip writes straight to the form's message strip, and onCountdown arms or disarms the
    // scheduler's ChestCountdown task without the model.
    m_chests->onSettle = [this] { carryOut(m_model.chestRoundOver()); };
    m_chests->onShowGif = [this](bool on) { carryOut(m_model.chestAnimation(on)); };
    m_chests->onChatLine = [this](const std::string& line) { carryOut(plugin::ChatLine{line}); };
    m_chests->onStrip = [this](const std::string& line) { m_form.pushSysmsg(q(line)); };
    m_chests->onCountdown = [this](bool running) {
        if (running)
            m_loop.scheduler().arm(Task::ChestCountdown, 0);
        else
            m_loop.scheduler().disarm(Task::ChestCountdown);
    };
    // Kept so that BankButton steps can show or hide it.
    m_bank = new BankButton(form);
    m_bank->onClicked = [this] { carryOut(m_model.bankButton()); };
    connect(&form, &MainForm::buttonClicked, this, [this](int i) { carryOut(m_model.tableButton(i)); });
    connect(&form, &MainForm::escapePressed, this, [this] { carryOut(m_model.escape()); });
    connect(&form, &MainForm::resizedIntoView, this, [this] { carryOut(m_model.resized()); });
    // F1..F6 reach the window from the chat box and the table alike.
    form.installEventFilter(this);
    form.exitConfirm->installEventFilter(this);
    form.Pic1->installEventFilter(this);
    for (QLabel* portrait : form.Tou) portrait->installEventFilter(this);
}

TableProps::~TableProps() = default;

// F1..F6 become 1..6: for F3, Qt::Key_F3 - Qt::Key_F1 + 1 = 3. Key presses count only when the
// form itself is the watched object.
bool TableProps::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (watched == &m_form && t == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key >= Qt::Key_F1 && key <= Qt::Key_F6)
            carryOut(m_model.functionKey(key - Qt::Key_F1 + 1));
    } else if (watched == m_form.exitConfirm && t == QEvent::Hide) {
        // Hiding the exit confirmation asks the model for steps, and the 250 ms wait follows only
        // when there were any.
        const PluginSteps steps = m_model.exitConfirmClosed();
        carryOut(steps);
        // The plug-in redraws its prop bar; the table gives it a moment before going on.
        if (!steps.empty())
            m_loop.waitProcessing(250);
    } else if (watched == m_form.Pic1 && t == QEvent::MouseMove) {
        carryOut(m_model.pointerOverBackground());
    } else if (t == QEvent::MouseMove || t == QEvent::Enter) {
        // The seats' portraits stand where the seats' video views are shown.
        for (int r = 0; r < 4; ++r)
            if (watched == m_form.Tou[static_cast<size_t>(r)] || (watched && watched == m_seatViews[static_cast<size_t>(r)].data()))
                carryOut(m_model.pointerOverSeat(r));
    }
    // Every branch falls through to the base filter, so the watched widgets still receive all
    // their events.
    return QObject::eventFilter(watched, event);
}

// Seats outside 0..3 and null views are ignored. The QPointer slot reads null once the view is
// destroyed, so a destroyed view no longer matches in eventFilter.
void TableProps::watchSeatView(int seat, QWidget* view) {
    if (seat < 0 || seat > 3 || !view)
        return;
    m_seatViews[static_cast<size_t>(seat)] = view;
    view->installEventFilter(this);
}

// ---- the main loop's hooks

void TableProps::receive(const CommandFrame& frame) {
    // A throw is reported before afterFrame runs, so the hook sees the state after any failure.
    m_host.Rec_MSG(frame);
    checkFailed();
    if (afterFrame)
        afterFrame();
}

// Only settlement records can be held; every other message passes on at once. The model's steps
// are carried out whether or not it sets held.
bool TableProps::holds(const RoundMessage& message) {
    const auto* record = std::get_if<SettlementRecord>(&message);
    if (!record)
        return false;
    bool held = false;
    carryOut(m_model.settlementRecord(*record, held));
    if (held)
        trace("plugin", QStringLiteral("settlement held"));
    return held;
}

void TableProps::newRound() {
    carryOut(m_model.newRound());
}

void TableProps::task() {
    // CheckSendBuff gives the number of waiting items, and each is fetched once. loaded() is
    // re-checked on each pass, so the rest stay in the host once the model stops counting the
    // plug-in loaded. An empty fetch is skipped.
    if (m_model.ready() && m_model.loaded()) {
        const int waiting = m_host.CheckSendBuff();
        checkFailed();
        for (int i = 0; i < waiting && m_model.loaded(); ++i) {
            const std::optional<props::OutboxItem> item = m_host.GetSendBuff();
            checkFailed();
            if (item)
                carryOut(m_model.outboxItem(outboxItemOf(*item)));
        }
    }
    // The round-end step is asked for on every task, whether or not the outbox was read.
    carryOut(m_model.roundEndStep());
}

void TableProps::chestCountdownTick() {
    m_chests->countdownTick();
}

void TableProps::connection(bool up) {
    carryOut(m_model.connection(up));
}

void TableProps::sessionStep(const step::Plugin& s) {
    // Each session step maps to one model call, and kinds not listed do nothing. Leave is exit
    // reason 0, while tableClosing uses 1.
    switch (s.kind) {
        case step::Plugin::SeatDescribed:
            carryOut(m_model.seatDescribed(s.seat));
            return;
        case step::Plugin::SeatCleared:
            carryOut(m_model.seatCleared(s.seat));
            return;
        case step::Plugin::Leave:
            carryOut(m_model.exit(0));
            return;
        case step::Plugin::Removed:
            carryOut(m_model.removed());
            return;
        case step::Plugin::Connected:
            carryOut(m_model.connection(true));
            return;
    }
}

void TableProps::tableClosing() {
    carryOut(m_model.exit(1));
}

// ---- carrying out the model's steps

void TableProps::checkFailed() {
    // Reports a failure only while the model still counts the plug-in loaded. It runs after each
    // host call, so a throw is noticed right after the call that raised it.
    if (m_host.failed() && m_model.loaded())
        carryOut(m_model.failed());
}

void TableProps::carryOut(const PluginSteps& steps) {
    for (const PluginStep& s : steps) carryOut(s);
}

void TableProps::load(const plugin::Load& l) {
    // Looks for the plug-in in the program folder, sending its log lines to the plugin trace.
    m_host = props::PluginHost::load(m_programDir, [](const std::string& line) { trace("plugin", q(line)); });
    const bool present = m_host.present();
    bool started = false;
    bool chests = false;
    if (present) {
        props::StartInfo start;
        start.account = l.account;
        start.password = l.password;
        start.tableWindow = &m_form;
        // 1 only when the form's vertical scale is exactly 1.0, and 2 for any other scale.
        start.scaleCode = m_form.scaleY() == 1.0 ? 1 : 2;
        start.pluginNumber = l.pluginNumber;
        started = m_host.Initdll(start);
        if (started) {
            // A started plug-in has chests only when GetBaoInfo returns a layout, which the chest
            // table then takes. A plug-in that did not start is unloaded at once.
            const std::optional<props::ChestLayout> layout = m_host.GetBaoInfo();
            chests = layout.has_value();
            if (chests)
                m_chests->setLayout(*layout);
        } else {
            m_host.unload();
        }
    }
    trace("plugin",
          started ? QStringLiteral("started, chests %1").arg(chests) : QStringLiteral("not started"));
    // A plug-in that threw while starting is not tried again this session.
    if (m_host.failed())
        carryOut(m_model.loadAnswered(false, false, false));
    else
        carryOut(m_model.loadAnswered(present, started, chests));
}

void TableProps::askScoreInfo() {
    props::ScoreInfo info;
    // Only an answer of 1 replaces the kept score sheet that ChestRound later hands to the chest
    // table. The model hears every answer, with whatever GetScoreInfo left in info.
    const int answer = m_host.GetScoreInfo(info);
    checkFailed();
    if (answer == 1)
        m_lastScore = info;
    carryOut(m_model.scoreInfoAnswered(answer, scoreInfoOf(info)));
}

// The held fourth frame goes the road every settlement frame goes, past the hold.
void TableProps::settle(const SettlementRecord& record) {
    trace("plugin", QStringLiteral("settlement released"));
    // The record goes through the loop's apply of the round's effects, then through
    // afterRoundMessage if set.
    const RoundMessage message{record};
    m_loop.apply(m_loop.round().receive(message));
    if (m_loop.afterRoundMessage)
        m_loop.afterRoundMessage(message);
}

// Each alternative makes one host or table call. Some feed the model's answer back through
// carryOut, which recurses.
void TableProps::carryOut(const PluginStep& step) {
    std::visit(
        Overloaded{
            [&](const plugin::Load& l) { load(l); },
            [&](const plugin::Exit& e) { m_host.InitExit(e.why); },
            [&](const plugin::SetUserinfo& u) {
                // A refusal reaches the model only when the host has not failed; a failed call is
                // left to checkFailed.
                const bool accepted = m_host.SetUserinfo(seatInfoOf(u.seat));
                if (!accepted && !m_host.failed())
                    carryOut(m_model.userRefused());
            },
            [&](const plugin::ClearUser& c) { m_host.ClearUser(c.seat); },
            [&](const plugin::RecState& r) { m_host.rec_state(r.what, r.on, r.seat); },
            [&](const plugin::SetKeyDown& k) { m_host.SetKeyDown(k.code); },
            [&](const plugin::SetBankState& b) { m_host.setbankstate(b.state); },
            [&](const plugin::UpdataMyProp& u) { m_host.UpdataMyProp(u.on); },
            [&](const plugin::FixBuffPos&) { m_host.FixBuffPos(); },
            [&](const plugin::ShowVxVideo& v) {
                const bool shown = m_host.ShowVxVideo(v.seat, v.show);
                // Only a show is reported back, with whether the plug-in managed it; hiding is not
                // reported.
                if (v.show)
                    m_model.videoShown(v.seat, shown);
            },
            [&](const plugin::InitShowEnd&) { m_host.InitShowEnd(); },
            [&](const plugin::InitShowNext& n) { m_host.InitShowNext(n.newRound); },
            [&](const plugin::AskScoreInfo&) { askScoreInfo(); },
            [&](const plugin::ChatLine& c) {
                // The chat model always takes the line, but it is drawn only when a chat view has
                // been installed.
                const ChatReceived received = m_loop.chat().pluginLine(c.text);
                if (m_loop.chatView())
                    m_loop.chatView()->drawReceived(received);
            },
            [&](const plugin::Notice& n) { m_chests->showNotice(n.text, n.listA, n.listB); },
            [&](const plugin::ShowGif& g) { m_host.ShowGif(g.animation, g.on); },
            [&](const plugin::Send& s) {
                CommandFrame frame = s.frame;
                SendFrame(m_loop.transport(), frame);
            },
            [&](const plugin::PortraitClick& p) {
                // The click becomes a chat intent for that seat, carrying the text currently in
                // the chat box.
                m_loop.act(ChatIntent{intent::ChatPortrait{p.seat, m_form.Chat->text().toStdString()}});
            },
            [&](const plugin::HandKey& k) {
                // Escape is re-emitted as the form's escapePressed, which the constructor routes
                // to the model's escape. Any other hand key counts as F1, followed by a GoAway
                // intent.
                if (k.key == kHandKeyEscape) {
                    emit m_form.escapePressed();
                } else {
                    carryOut(m_model.functionKey(1));
                    m_loop.act(RoundIntent{intent::GoAway{}});
                }
            },
            [&](const plugin::PortraitHover& p) { m_form.ShowPlayerInfo(p.seat); },
            [&](const plugin::PropScore& p) { m_loop.round().setPropScore(p.texts, p.bonus); },
            [&](const plugin::Settle& s) { settle(s.record); },
            [&](const plugin::ChestRound& c) {
                trace("plugin", QStringLiteral("chest round"));
                // Starts from the sheet askScoreInfo kept, which is default-constructed until an
                // answer of 1 has arrived.
                m_chests->start(m_lastScore, static_cast<int>(c.state));
            },
            [&](const plugin::ChestsCleared&) { m_chests->newRound(); },
            [&](const plugin::ChestsUnloaded&) {
                // The countdown task is disarmed here directly, alongside unloading the chest
                // table.
                m_chests->unload();
                m_loop.scheduler().disarm(Task::ChestCountdown);
            },
            [&](const plugin::BankButton& b) { m_bank->show(b.shown); },
        },
        step);
    // Runs after every step, the recursive ones included, so a throw in any call is noticed as
    // that step returns.
    checkFailed();
}

// The loop is the QObject parent and deletes it; setProps only gives the loop a pointer.
TableProps* installProps(MainLoop& loop, MainForm& form, SessionState& state, const std::string& programDir) {
    auto* props = new TableProps(loop, form, state, programDir);
    loop.setProps(props);
    return props;
}

}  // namespace vexal
