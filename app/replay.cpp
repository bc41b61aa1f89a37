/*
 * Plays a recorded round back in a table of its own. ReplayTable wires a MainForm, round and
 * session models and their views to a Dispatcher that is fed by hand rather than from a socket;
 * its views pause through a nested event loop that the speed shortens and hurry ends. ReplayWindow
 * asks the ReplayModel for moves and carries each out on the table by feeding, catching up or
 * rebuilding, and it queues strip clicks that come while a move is drawn. SessionReplays stamps
 * every frame the live transport takes into a RoundRecorder and opens a ReplayWindow for a past
 * round on request.
 */
#include "app/replay.h"

#include "app/mainloop.h"
#include "core/overloaded.h"
#include "net/frame.h"
#include "table/mainform.h"
#include "table/replaycontrols.h"
#include "table/round.h"
#include "table/score.h"
#include "table/sessionview.h"
#include "table/windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace vexal {

// ---- ReplayTable

ReplayTable::ReplayTable(QWidget* parent, const QString& folder)
    : m_folder(folder),
      m_form(std::make_unique<MainForm>(m_state, parent)),
      m_dispatcher(m_transport, *this),
      m_round(m_state),
      m_session(m_state, m_round, [] { return std::array<int, 3>{0, 0, 0}; }),
      m_clock(*m_form),
      m_sessionView(new SessionView(m_session, *m_form)),
      m_roundView(std::make_unique<RoundView>(m_round, *m_form, m_clock, nullptr)) {
    // The table sits inside the replay window, at its top left, at the full table's size.
    m_form->sizeForScreen(QSize(1280, 1024));
    m_form->move(0, 0);
    m_state.turnTimeLimit = 15;
    m_roundView->programDir = m_folder;
    m_roundView->traceSheet = false;
    // Every animation pause of the round view goes through wait, so the replay's speed and hurry
    // govern all of them.
    m_roundView->wait = [this](int ms) { wait(ms); };
    // The replay's own record of past rounds opens from its own file; nothing else of the table's
    // buttons reaches anywhere: no intent is acted on.
    QObject::connect(m_form.get(), &MainForm::buttonClicked, m_roundView.get(), [this](int i) {
        // Of the table's buttons only the score sheet one does anything; every other index is
        // dropped.
        if (i == kScoreSheet)
            m_roundView->toggleScoreSheet();
    });
}

ReplayTable::~ReplayTable() {
    // Hurrying first ends any nested wait still running and makes later waits return at once,
    // before the round view goes.
    hurry(true);
    m_roundView.reset();
}

void ReplayTable::hurry(bool on) {
    m_hurry = on;
    if (on && m_waiting)
        m_waiting->quit();
}

void ReplayTable::wait(int ms) {
    // A hurried table, or a zero or negative pause, returns at once.
    if (m_hurry || ms <= 0)
        return;
    QEventLoop loop;
    // The pause is shortened by the speed: 600 ms at speed 2 waits 300 ms.
    QTimer::singleShot(static_cast<int>(ms / m_speed), &loop, &QEventLoop::quit);
    // Waits can nest, since events run inside the loop. The outer loop is kept and restored, and
    // hurry quits only the innermost one.
    QEventLoop* outer = std::exchange(m_waiting, &loop);
    loop.exec();
    m_waiting = outer;
}

void ReplayTable::feed(const CommandFrame& frame) {
    // This is a counter rather than a flag, so drawing() stays true through nested feeds.
    ++m_drawing;
    m_dispatcher.Dispatch(frame);
    --m_drawing;
}

void ReplayTable::catchUp(const std::vector<ReplayFrame>& frames, size_t from, size_t to) {
    if (from >= to)
        return;
    ++m_drawing;
    // The round model is told before the frames go through, and after the last frame its
    // framesTaken effects are applied once.
    m_round.catchUp();
    // Frames past the record's end are ignored when to is larger than its size.
    for (size_t i = from; i < to && i < frames.size(); ++i)
        m_dispatcher.Dispatch(frames[i].frame);
    apply(m_round.framesTaken(false));
    --m_drawing;
}

void ReplayTable::onRoundMessage(const RoundMessage& message) {
    // A deal first tells the session that the own deal started, and that is applied before the
    // round model takes the deal.
    if (std::holds_alternative<Deal>(message))
        apply(m_session.ownDealStarted());
    apply(m_round.receive(message));
}

void ReplayTable::onSessionMessage(const SessionMessage& message) { apply(m_session.receive(message)); }

void ReplayTable::ownDealArriving() {
    m_form->showRoomRules(false);
    apply(m_round.resetRound());
}

// What the models ask to send goes nowhere; the views draw, and of the session's steps only the
// drawing ones are carried out.
void ReplayTable::apply(const Effects& fx) {
    // The view is drawn before the session steps, which then run in their order.
    m_roundView->draw(fx.view);
    for (const SessionStep& step : fx.steps)
        carryOut(step);
}

void ReplayTable::carryOut(const SessionStep& s) {
    // Steps that would ask the player something or move windows are dropped. Removing the round
    // file touches only this table's folder, a pause follows speed and hurry, and every other step
    // goes to the session view.
    std::visit(Overloaded{
                   // A replay asks the player nothing and never moves its window by itself.
                   [&](const step::MessageBox&) {},
                   [&](const step::TableMinimised&) {},
                   [&](const step::TableBroughtUp&) {},
                   [&](const step::Advertisement&) {},
                   [&](const step::RemoveRoundFile&) { QFile::remove(m_folder + QStringLiteral("/info.vx")); },
                   [&](const step::ScoreBoardShown&) { m_roundView->showScoreBoard(); },
                   [&](const step::ScoreSheetHidden&) { m_roundView->hideScoreSheet(); },
                   [&](const step::ScoreSheetCleared&) { m_roundView->clearScoreSheet(); },
                   [&](const step::RoundWindowsClosed&) { m_roundView->closeRoundWindows(); },
                   [&](const step::Pause& p) { wait(p.ms); },
                   [&](const auto& other) { m_sessionView->draw(other); },
               },
               s);
}

// ---- ReplayWindow

ReplayWindow::ReplayWindow(std::vector<ReplayFrame> frames, ReplayOptions options, QWidget* parent)
    : QWidget(parent), m_model(std::move(frames)), m_options(std::move(options)) {
    setWindowTitle(m_options.title);
    // Closing quits the application only for a window with no parent.
    setAttribute(Qt::WA_QuitOnClose, parent == nullptr);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_controls = new ReplayControls(this);
    m_controls->onIntent = [this](const ReplayIntent& i) { act(i); };
    // The table goes in before the strip, and newTable always inserts it at index 0, so it stays
    // above the strip after a rebuild.
    newTable();
    m_layout->addWidget(m_controls);
    m_model.setPaused(m_options.paused);
    m_next.setSingleShot(true);
    connect(&m_next, &QTimer::timeout, this, &ReplayWindow::nextFrame);
    // The window is not shown yet here, so settle draws the strip and hands but arms no timer;
    // start, called after show, does that.
    settle();
}

ReplayWindow::~ReplayWindow() {
    // The timer stops first so that no frame arrives while the table is torn down.
    m_next.stop();
    m_table.reset();
}

void ReplayWindow::newTable() {
    if (m_table)
        m_layout->removeWidget(&m_table->form());
    // The old table is destroyed before the new one is made, and both use the same folder.
    m_table.reset();
    // The folder is created when missing, because the table writes its statistics file there.
    QDir().mkpath(m_options.folder);
    m_table = std::make_unique<ReplayTable>(this, m_options.folder);
    m_table->setSpeed(m_model.speed());
    m_layout->insertWidget(0, &m_table->form());
    m_table->form().show();
}

void ReplayWindow::start() {
    if (!m_busy)
        settle();
}

void ReplayWindow::carryOut(const ReplayMove& move, bool animated) {
    // While busy, nextFrame does nothing and act only queues.
    m_busy = true;
    m_next.stop();
    if (move.rebuild) {
        // A rebuild starts from a fresh table and brings it up to the move's end from frame 0.
        newTable();
        m_table->catchUp(m_model.frames(), 0, move.to);
    } else if (animated) {
        // Animated frames are drawn with their pauses unless a click queued meanwhile hurries
        // them.
        m_table->hurry(false);
        for (size_t i = move.from; i < move.to; ++i)
            m_table->feed(m_model.frames()[i].frame);
    } else {
        m_table->catchUp(m_model.frames(), move.from, move.to);
    }
    m_busy = false;
    // Any hurry set by a click during the move is lifted before the queued clicks run.
    m_table->hurry(false);
    settle();
}

// After a move: the open hands as they stand, the strip, then the buttons pressed meanwhile, and
// the next frame in its time.
void ReplayWindow::settle() {
    if (m_options.dealt) {
        // These are the hands as dealt, less what was played up to the current position, by
        // absolute seat.
        const auto left = remainingHands(*m_options.dealt, m_model.frames(), m_model.position());
        std::array<std::vector<CardCode>, 4> byRelative{};
        const int own = seatOfBit(m_table->state().own.seatBit);
        // Before the own seat is known its bit is 0, and every hand shows empty.
        if (m_table->state().own.seatBit != 0)
            for (int seat = 0; seat < 4; ++seat)
                byRelative[static_cast<size_t>(relativeSeat(seat, own))] = left[static_cast<size_t>(seat)];
        m_table->roundView().showOpenHands(byRelative);
    }
    m_controls->draw(m_model);
    // Only one queued click is acted on here. Its move ends in settle again, which takes the next
    // one, so the timer waits until the queue is empty.
    if (!m_waitingIntents.empty()) {
        const ReplayIntent next = m_waitingIntents.front();
        m_waitingIntents.pop_front();
        act(next);
        return;
    }
    // The next frame is armed only while playing, before the end and with the window shown, after
    // the model's wait or at once.
    if (!m_model.paused() && !m_model.atEnd() && isVisible())
        m_next.start(static_cast<int>(m_model.waitBeforeNext().value_or(0)));
}

void ReplayWindow::nextFrame() {
    // A timeout that arrives during a move, while paused or at the end is dropped.
    if (m_busy || m_model.paused() || m_model.atEnd())
        return;
    carryOut(m_model.next(), true);
}

void ReplayWindow::act(const ReplayIntent& intent) {
    if (m_busy) {
        m_waitingIntents.push_back(intent);
        // Hurrying ends the move under way quickly, so the queued click follows soon.
        m_table->hurry(true);
        return;
    }
    const std::optional<ReplayMove> move = m_model.act(intent);
    // The speed is copied even when no move results, since a speed change moves nothing.
    m_table->setSpeed(m_model.speed());
    // Even with no move, settle is still needed to redraw the strip and rearm the timer.
    if (move)
        carryOut(*move, true);
    else
        settle();
}

bool ReplayWindow::seekPlay(int k) {
    // A seek while a move is drawn is refused rather than queued.
    if (m_busy)
        return false;
    const std::optional<ReplayMove> move = m_model.seekPlay(k);
    if (!move)
        return false;
    // Seeks are carried out without animation.
    carryOut(*move, false);
    return true;
}

void ReplayWindow::seekEnd() {
    if (!m_busy)
        carryOut(m_model.seekEnd(), false);
}

QImage ReplayWindow::picture() {
    QImage image = grab().toImage();
    QPainter p(&image);
    // The score sheet is a window of its own over the table.
    QWidget* sheet = m_table->roundView().score;
    if (sheet && sheet->isVisible())
        p.drawPixmap(mapFromGlobal(screenRect(sheet).topLeft()), sheet->grab());
    return image;
}

void ReplayWindow::closeEvent(QCloseEvent* event) {
    // The table's windows go with it; a drawing under way ends at once.
    m_next.stop();
    // Pausing and clearing the queue keep settle from arming another frame once the move under way
    // ends.
    m_model.setPaused(true);
    m_waitingIntents.clear();
    // Hurrying ends a nested wait, so the drawing under way finishes at once.
    m_table->hurry(true);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isWindow() && m_table->form().isAncestorOf(w))
            w->close();
    QWidget::closeEvent(event);
}

// ---- SessionReplays

namespace {
QString replayFolder() {
    // The folder is made on the first call and shared by every later one; each replay gets a
    // numbered folder inside it.
    static QTemporaryDir* dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/vexal-replay-XXXXXX"));
    return dir->path();
}
}  // namespace

SessionReplays::SessionReplays(MainLoop& loop, MainForm& form, const SessionState& state)
    : QObject(&loop), m_state(state), m_folder(replayFolder()) {
    m_clock.start();
    // Every frame the live transport takes is recorded with the milliseconds since install. This
    // replaces any handler set on onFrameTaken before.
    loop.transport().onFrameTaken = [this](const CommandFrame& frame) {
        m_recorder.take(frame, m_clock.elapsed(), m_state);
    };
    connect(form.hero, &Hero::pastRoundRequested, this, [this](int n) { openReplay(n); });
}

SessionReplays::~SessionReplays() = default;

ReplayWindow* SessionReplays::openReplay(int number) {
    const std::vector<ReplayFrame>* frames = m_recorder.round(number);
    // Only rounds that the recorder keeps can be replayed.
    if (!frames)
        return nullptr;
    // Windows closed since go now; one still drawing goes with the next.
    std::erase_if(m_windows, [](const std::unique_ptr<ReplayWindow>& w) { return !w->isVisible() && !w->busy(); });
    ReplayOptions options;
    // Each replay gets its own numbered folder: the first one opened writes into .../1, the second
    // into .../2.
    options.folder = m_folder + QStringLiteral("/%1").arg(++m_opened);
    options.title = QStringLiteral("Vexal 回放 第%1局").arg(number);
    auto window = std::make_unique<ReplayWindow>(*frames, options);
    // The window has no parent, so its constructor set quit on close. It is cleared here so that
    // closing a replay leaves the live table running.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->show();
    // start comes after show, because settle arms the next frame only for a visible window.
    window->start();
    m_windows.push_back(std::move(window));
    return m_windows.back().get();
}

SessionReplays* installSessionReplays(MainLoop& loop, MainForm& form, const SessionState& state) {
    // The loop, as parent, owns the returned object.
    return new SessionReplays(loop, form, state);
}

}  // namespace vexal
