/*
 * Connects the table's network link, timers and the lobby's window messages to the session and
 * round models. Bytes arriving on the socket go into the transport's ring and arm the scheduler's
 * Receive task. Each main-timer tick runs the scheduler, whose receive step hands decoded frames
 * to the dispatcher, and from there to onRoundMessage, onSessionMessage and the other handlers.
 * The models answer with Effects, which apply carries out in a fixed order: frames queued, view
 * changes drawn, the play countdown task kept in step, session steps done one by one through
 * carryOut, and finally the scheduler and lobby requests.
 */
#include "app/mainloop.h"
#include "core/overloaded.h"

#include "net/messages/login.h"
#include "net/frame.h"
#include "net/messages/chat.h"
#include "net/messages/seating.h"
#include "platform/eventwait.h"
#include "platform/messagebox.h"
#include "platform/trace.h"
#include "rules/classify.h"
#include "table/pictures.h"
#include "table/chatview.h"
#include "table/round.h"
#include "table/sessionview.h"
#include "app/props.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QTime>

#include <cstdio>
#include <unistd.h>

namespace vexal {

namespace {
// Shorthand for turning the session's std::string hosts into QString for the socket calls.
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

MainLoop::MainLoop(SessionState& state, MainForm& form, const WindowBus& bus, const Clock& clock, QObject* parent)
    : QObject(parent),
      m_state(state),
      m_form(form),
      m_bus(bus),
      m_socks5(m_socket, m_transport),
      m_dispatcher(m_transport, *this),
      m_scheduler(*this, clock),
      m_time(clock),
      m_round(state),
      m_session(state, m_round, [this] { return timeOfDay(); }),
      m_clock(form),
      m_sessionView(new SessionView(m_session, form)) {
    // Buttons and other input on the session view become session intents, and their effects are
    // applied like any other.
    m_sessionView->onIntent = [this](const SessionIntent& intent) { act(intent); };
    m_chatClock.start();
    // The main timer is single-shot; bongTick restarts it at its end, so ticks never overlap.
    m_timerBong.setSingleShot(true);
    m_timerBong.setInterval(kTickMilliseconds);
    connect(&m_timerBong, &QTimer::timeout, this, &MainLoop::bongTick);
    m_timerKeepAlive.setInterval(kKeepAliveMilliseconds);
    connect(&m_timerKeepAlive, &QTimer::timeout, this, &MainLoop::keepAliveTick);
    // Every queued frame arms the Send task at once, so the scheduler writes it out on its next
    // tick.
    m_transport.onFrameQueued = [this] { m_scheduler.arm(Task::Send, 0); };
    connect(&m_socket, &SocketAdapter::dataArrival, this, &MainLoop::onDataArrival);

    connect(&m_socks5, &Socks5Driver::proxyConnected, this, [this] {
        // Once the proxy's TCP link stands, the login counts as sent and the connection watch
        // starts from 0.
        m_scheduler.setLoginSent(true);
        m_scheduler.arm(Task::ConnectionWatch, 0);
    });
    connect(&m_socks5, &Socks5Driver::through, this, [this] {
        // Through the proxy: the lobby hears the login went out, the kept login frame is written
        // straight on the socket, and the tick loop starts.
        postToLobby(kLobbyLoginSent);
        m_form.setSysmsg(0, QStringLiteral("连接代理服务器成功！"));
        writeLoginFrame();
        startMainTimer();
    });
    connect(&m_socks5, &Socks5Driver::failed, this, [this](const QString& message) {
        // A reconnect tries again in 3 seconds on its own; a box per attempt would stop the table.
        if (m_state.reconnecting) {
            trace("reconnect", message);
            return;
        }
        // Outside a reconnect, a proxy failure is shown as a warning box.
        messageBox(&m_form, message, QStringLiteral("警告"));
    });
    connect(&m_form, &MainForm::resizedIntoView, this, &MainLoop::onWindowRestored);
}

// Puts the lobby bus window's previous message handler back, so no handler is left pointing at a
// destroyed loop.
MainLoop::~MainLoop() { removeMessageHook(); }

// ---- TimerBong and TimerKeepAlive

void MainLoop::startMainTimer() { m_timerBong.start(kTickMilliseconds); }

void MainLoop::bongTick() {
    // Single-shot: this tick stopped the timer by firing, and nothing starts it before the last
    // step, so ticks never overlap even across message boxes. A reset that stops the timer
    // during the tick keeps it stopped.
    m_inTick = true;
    // Cleared each tick; stopMainTimer sets it while m_inTick is true, and the restart at the end
    // then stays off.
    m_bongStoppedInTick = false;
    m_scheduler.tick();
    if (m_state.reconnecting)
        apply(m_session.reconnectStep(m_time.secondsSinceMidnight(), gameLinkUp()));
    m_inTick = false;
    if (!m_bongStoppedInTick)
        startMainTimer();
}

void MainLoop::keepAliveTick() {
    // The keep-alive carries the own seat bit and goes through the send queue like any other
    // frame.
    CommandFrame frame = keepAliveFrame(m_state.own.seatBit);
    SendFrame(m_transport, frame);
}

void MainLoop::onDataArrival() {
    if (!m_transport.gameData)
        return;  // the SOCKS5 handshake reads these bytes
    const std::vector<uint8_t> bytes = m_socket.readAvailable();
    if (!acceptGameBytes(m_transport, bytes)) {
        // More than the ring holds arrived unread: frames are lost and the stream is torn.
        restoreLobby();
        endProcess();
        return;
    }
    // Armed only when idle, so a Receive task already waiting is not restarted by each burst of
    // bytes.
    if (!m_scheduler.armed(Task::Receive))
        m_scheduler.arm(Task::Receive, 0);
}

void MainLoop::openConnection() { connectGame(false); }

// Direct: connect and let the login task write the kept login once connected; SOCKS5: the
// handshake first, which writes it when the proxy is through. A reconnect starts from empty rings:
// a frame cut in half by the lost connection must not run into the next one.
void MainLoop::connectGame(bool again) {
    // Set for both modes, before the connection attempt is made.
    m_transport.gameData = true;
    const OwnPlayer& own = m_state.own;
    const ConnectionMode mode = m_state.launch.connectionMode();
    if (mode == ConnectionMode::Direct) {
        if (again) {
            // Only a reconnect clears the rings and closes a socket that is still open; the first
            // connection starts clean.
            m_transport.resetPositions();
            if (m_socket.state() != kSocketClosed)
                m_socket.close();
        }
        m_socket.connectTo(q(own.serverHost), own.serverPort);
        startMainTimer();
        // Direct mode writes the login from the scheduler's Login task. gameLinkUp stays false
        // until that task is disarmed.
        m_scheduler.arm(Task::Login, 0);
    } else if (mode == ConnectionMode::Socks5) {
        // SOCKS5 mode writes the login itself in the through handler, so a Login task left armed
        // from an earlier Direct attempt is dropped.
        m_scheduler.disarm(Task::Login);
        if (again && m_socket.state() != kSocketClosed)
            m_socket.close();
        Socks5Settings settings{own.proxyUser, own.proxyPassword, own.serverHost, own.serverPort};
        m_socks5.ConnectToSock5Server(q(own.proxyHost), own.proxyPort, settings);
    }
}

void MainLoop::reconnectAttempt() {
    trace("reconnect", QStringLiteral("attempt"));
    // Rebuilds the kept login frame as a reconnect login, from the session token and the
    // dispatcher's resume number. Whichever path then writes m_loginFrame sends this version.
    makeReconnectLogin(m_loginFrame, {m_transport.token.high, m_transport.token.low}, m_dispatcher.resumeNumber());
    connectGame(true);
}

// ---- the lobby's messages

bool MainLoop::registerTableWindow(const QString& title) {
    // A second registration only retitles the existing window; the window is created once.
    if (m_busWindow)
        return m_busWindow->setTitle(title);
    m_busWindow = std::make_unique<BusWindow>(&m_form, title, m_bus);
    return m_busWindow->isRegistered();
}

void MainLoop::installMessageHook() {
    // Hooking twice would save the loop's own handler as the previous one, so a second call does
    // nothing.
    if (!m_busWindow || m_hooked)
        return;
    // The previous handler is kept both to pass on messages the loop does not handle and to
    // restore in removeMessageHook.
    m_previousProc = m_busWindow->setMessageProc([this](const WindowMessage& m) { handleLobbyMessage(m); });
    m_hooked = true;
}

void MainLoop::removeMessageHook() {
    if (!m_busWindow || !m_hooked)
        return;
    m_busWindow->setMessageProc(m_previousProc);
    m_hooked = false;
}

void MainLoop::handleLobbyMessage(const WindowMessage& m) {
    // A leave and a reset wait while processing window events, so the lobby's next message can
    // arrive inside the handling of the last one; it waits its turn, or a 22 in the middle of a
    // 1024 would connect only to have the reset close the new connection.
    m_lobbyQueue.push_back(m);
    if (m_handlingLobbyMessage)
        return;
    m_handlingLobbyMessage = true;
    while (!m_lobbyQueue.empty()) {
        // Copied before pop_front, which destroys the front element that handling would still be
        // reading; handling may also push new messages.
        const WindowMessage next = m_lobbyQueue.front();
        m_lobbyQueue.pop_front();
        handleOneLobbyMessage(next);
    }
    m_handlingLobbyMessage = false;
}

void MainLoop::handleOneLobbyMessage(const WindowMessage& m) {
    switch (m.msg) {
    case kLobbyRoundRunning:
        // The lobby asks whether a round is running: the reply is that it is running, or that the
        // table has left.
        postToLobby(m_state.roundRunning ? kLobbyRoundRunning : kLobbyLeft);
        return;
    case kLobbyLoginSent:
        // A login already out is reported as pending. A running round keeps the table. Otherwise
        // the table leaves and says so.
        if (m_scheduler.loginSent()) {
            postToLobby(kLobbyLoginPending);
        } else if (m_state.roundRunning) {
            postToLobby(kLobbyRoundRunning);
        } else {
            apply(m_session.lobbyAskedToLeave(socketConnected()));
            postToLobby(kLobbyLeft);
        }
        return;
    case kLobbyLeft:
        // A connected socket has its connection watch disarmed and zeroed first, so the leave is
        // not mistaken for a silent connection.
        if (socketConnected())
            carryOut(step::DisarmConnectionWatch{});
        apply(m_session.lobbyAskedToLeave(socketConnected()));
        return;
    case kLobbyLogin:
        apply(m_session.lobbyAskedToConnect());
        return;
    default:
        // Any other message goes to the handler that was there before the hook, if there was one.
        if (m_previousProc)
            m_previousProc(m);
    }
}

void MainLoop::lobbyCommand(int64_t command) {
    // With no lobby title nothing is sent. A title whose window is gone means the lobby is closed,
    // and the table process ends.
    if (m_lobbyTitle.trimmed().isEmpty())
        return;
    if (!m_bus.findWindow(m_lobbyTitle)) {
        endProcess();
        return;
    }
    m_bus.postMessage(m_lobbyTitle, kWmSysCommand, command);
}

void MainLoop::restoreLobby() { lobbyCommand(kScRestore); }
void MainLoop::minimiseLobby() { lobbyCommand(kScMinimize); }

void MainLoop::postToLobby(int message) { postToLobby(static_cast<uint32_t>(message)); }

void MainLoop::postToLobby(uint32_t message) {
    // Unlike lobbyCommand, a missing lobby window here just drops the message.
    if (m_bus.findWindow(m_lobbyTitle))
        m_bus.postMessage(m_lobbyTitle, message);
}

bool MainLoop::lobbyWindowExists() const { return m_bus.findWindow(m_lobbyTitle); }

void MainLoop::onWindowRestored() { apply(m_session.tableRestored()); }

// ---- SchedulerHost

bool MainLoop::loggedIn() const { return m_state.loggedIn; }
bool MainLoop::roundRunning() const { return m_state.roundRunning; }
bool MainLoop::callingTurn() const { return m_round.state().callingTurn; }
bool MainLoop::socketConnected() const { return m_socket.state() == kSocketConnected; }
// The game's own link: connected, past the proxy's handshake, and the kept login written on it.
bool MainLoop::gameLinkUp() const {
    return socketConnected() && m_transport.gameData && !m_scheduler.armed(Task::Login);
}

bool MainLoop::sendStep() {
    // Idle tells the scheduler nothing was written. A written leave frame sends the table back to
    // the lobby. Any other result counts as progress.
    switch (vexal::sendStep(m_transport, m_socket)) {
    case SendStepResult::Idle:
        return false;
    case SendStepResult::WroteLeave:
        carryOut(step::BackToLobby{});
        return true;
    default:
        return true;
    }
}

SchedulerHost::ReceiveOutcome MainLoop::receiveStep() {
    // Each decoded frame goes to the dispatcher. The round model learns whether frames remain, and
    // the scheduler is told both whether a frame was taken and whether more wait.
    const ReceiveResult r = vexal::receiveStep(m_transport, [this](const CommandFrame& f) { m_dispatcher.Dispatch(f); });
    const bool more = m_transport.receiveRing.hasFrame();
    apply(m_round.framesTaken(more));
    return {r != ReceiveResult::NoFrame, more};
}

void MainLoop::writeLoginFrame() { writeDirect(m_loginFrame); }

void MainLoop::notifyPluginConnection(bool up) { if (m_props) m_props->connection(up); }

void MainLoop::showChatButton(bool highlighted) {
    // Picture 3 is the highlighted chat button and 2 the plain one, each chosen for the table's
    // size.
    m_form.AnNiu[kChatHistory]->showPicture(tablePicture(tableButtonPicture(highlighted ? 3 : 2, m_form.largeTable())));
}

bool MainLoop::seatBubbleShown() const { return m_round.bubbleShown(); }
void MainLoop::hideSeatBubble() { apply(m_round.hideBubble()); }
void MainLoop::callCountdownTick() { apply(m_round.tickCallCountdown()); }
void MainLoop::playCountdownTick() { apply(m_round.tickPlayCountdown()); }

void MainLoop::showReadyCountdown(int seconds, CountdownColour colour, bool alarm) {
    // The scheduler's colour maps onto the clock's; anything other than Red or Green is drawn
    // Black. An alarm adds the turn tick cue to the same effects.
    Effects fx = m_round.showReadyClock(seconds, colour == CountdownColour::Red     ? ClockColour::Red
                                                 : colour == CountdownColour::Green ? ClockColour::Green
                                                                                    : ClockColour::Black);
    if (alarm)
        fx.play(Cue::TurnTick);
    apply(fx);
}

void MainLoop::readyCountdownTimedOut(bool clockBased) { apply(m_session.readyCountdownTimedOut(clockBased)); }

void MainLoop::startReconnect() { apply(m_session.connectionLost(m_time.secondsSinceMidnight())); }

void MainLoop::lobbyMissing() {
    messageBox(&m_form, QStringLiteral("没有找到Kestrel山庄！"), QStringLiteral("警告"));
    endProcess();
}

void MainLoop::connectionSilent() { apply(m_session.connectionSilent()); }

void MainLoop::endProcess() {
    // A set hook replaces the exit entirely, so the process stays alive.
    if (endProcessHook) {
        endProcessHook();
        return;
    }
    trace("exit", QStringLiteral("0"));
    // Frames written just before (a leave) are handed to the system before the process goes.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // _exit skips atexit handlers and stdio's own flushing, so buffered output is flushed by hand
    // first.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(0);
}

void MainLoop::propTask() { if (m_props) m_props->task(); }
void MainLoop::chestCountdownTick() { if (m_props) m_props->chestCountdownTick(); }

void MainLoop::refreshOwnVideo() {
    if (videoRefresh)
        videoRefresh();
}

// ---- the session's services

void MainLoop::writeDirect(const CommandFrame& frame) {
    // Frames written while the socket is not connected are dropped; nothing queues them.
    if (m_socket.state() == kSocketConnected)
        m_socket.sendBytes(frame);
}

void MainLoop::closeSocketAndWait() {
    // The proxy handshake is aborted first so it cannot act on the closing socket.
    m_socks5.abort();
    m_socket.close();
    // Processes events in 10 ms waits until the socket leaves the connected state, so the close is
    // complete before the next step runs.
    while (m_socket.state() == kSocketConnected)
        waitProcessingEvents(10);
}

void MainLoop::stopMainTimer() {
    m_timerBong.stop();
    // A stop during a tick would otherwise be undone by bongTick's restart at its end.
    if (m_inTick)
        m_bongStoppedInTick = true;
}

void MainLoop::startKeepAlive() {
    // Started only when inactive, so repeated requests do not push back the next keep-alive.
    if (!m_timerKeepAlive.isActive())
        m_timerKeepAlive.start(kKeepAliveMilliseconds);
}

void MainLoop::startReadyCountdown(int seconds) {
    // The task is armed from 0 and the round holds the remaining seconds. The first value is drawn
    // black with no alarm.
    m_scheduler.arm(Task::ReadyCountdown, 0);
    m_round.setCountdown(seconds);
    showReadyCountdown(seconds, CountdownColour::Black, false);
}

void MainLoop::waitProcessing(int ms) {
    // The hooks replace real waiting and sleeping.
    if (waitHook)
        waitHook(ms);
    else
        waitProcessingEvents(ms);
}

void MainLoop::pause(int ms) {
    if (pauseHook)
        pauseHook(ms);
    else
        QThread::msleep(static_cast<unsigned long>(ms));
}

std::array<int, 3> MainLoop::timeOfDay() const {
    const QTime t = QTime::currentTime();
    // Hour, minute and second of the local time, in that order.
    return {t.hour(), t.minute(), t.second()};
}

// One step of the session, in its turn: the connection, the timers, the lobby and the process
// are the loop's; what is drawn is the views'.
void MainLoop::carryOut(const SessionStep& s) {
    // Steps arrive in the order the model chose, and each finishes before the next. The last,
    // generic overload sends every step kind without its own case here to the session view to
    // draw.
    std::visit(Overloaded{
                   [&](const step::StartKeepAlive&) { startKeepAlive(); },
                   [&](const step::StopKeepAlive&) { m_timerKeepAlive.stop(); },
                   [&](const step::ClearHolds&) { m_transport.clearHolds(); },
                   [&](const step::LoginSent& l) { m_scheduler.setLoginSent(l.sent); },
                   [&](const step::DisarmSessionTasks&) { m_scheduler.disarmAll(); },
                   [&](const step::StopMainTimer&) { stopMainTimer(); },
                   [&](const step::DisarmReadyCountdown&) {
                       // The counter is zeroed with the disarm, so a later arm counts from the
                       // start.
                       m_scheduler.disarm(Task::ReadyCountdown);
                       m_scheduler.setCounter(Task::ReadyCountdown, 0);
                   },
                   [&](const step::DisarmConnectionWatch&) {
                       // Same as the ready countdown: a re-armed watch counts from 0.
                       m_scheduler.disarm(Task::ConnectionWatch);
                       m_scheduler.setCounter(Task::ConnectionWatch, 0);
                   },
                   [&](const step::StartReadyCountdown& c) { startReadyCountdown(c.seconds); },
                   [&](const step::WriteDirect& w) { writeDirect(w.frame); },
                   [&](const step::CloseSocket&) { closeSocketAndWait(); },
                   [&](const step::ResetRings&) { m_transport.resetPositions(); },
                   [&](const step::Wait& w) { waitProcessing(w.ms); },
                   [&](const step::Pause& p) { pause(p.ms); },
                   [&](const step::PostToLobby& p) { postToLobby(p.message); },
                   [&](const step::RestoreLobby&) { restoreLobby(); },
                   [&](const step::MinimiseLobby&) { minimiseLobby(); },
                   [&](const step::EndProcess&) { endProcess(); },
                   [&](const step::ReconnectAttempt&) { reconnectAttempt(); },
                   [&](const step::LoginRestored&) { restoreLogin(m_loginFrame); },
                   [&](const step::ConnectAgain&) { connectGame(true); },
                   [&](const step::BackToLobby&) {
                       // With the lobby still there, the table minimises and the lobby is
                       // restored; without it, the process ends.
                       if (lobbyWindowExists()) {
                           m_form.showMinimized();
                           restoreLobby();
                       } else {
                           endProcess();
                       }
                   },
                   [&](const step::RemoveRoundFile&) {
                       // The round file sits in the program's own folder.
                       QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/info.vx"));
                   },
                   [&](const step::ScoreBoardShown&) {
                       if (m_roundView)
                           m_roundView->showScoreBoard();
                   },
                   [&](const step::ScoreSheetHidden&) {
                       if (m_roundView)
                           m_roundView->hideScoreSheet();
                   },
                   [&](const step::ScoreSheetCleared&) {
                       if (m_roundView)
                           m_roundView->clearScoreSheet();
                   },
                   [&](const step::RoundWindowsClosed&) {
                       if (m_roundView)
                           m_roundView->closeRoundWindows();
                   },
                   [&](const step::ChatHistoryCleared&) {
                       // The history model is emptied even without a chat view; the view, when
                       // present, redraws the now empty history.
                       m_chat.clearHistory();
                       if (m_chatView)
                           m_chatView->drawHistory();
                   },
                   [&](const step::Video& v) {
                       if (videoStep)
                           videoStep(v);
                   },
                   [&](const step::SoundSettingsClosed&) {
                       if (closeSoundSettings)
                           closeSoundSettings();
                   },
                   [&](const step::Plugin& p) { if (m_props) m_props->sessionStep(p); },
                   [&](const auto& viewStep) {
                       if (m_sessionView)
                           m_sessionView->draw(viewStep);
                   },
               },
               s);
}

// ---- DispatchHandlers

uint8_t MainLoop::ownSeatBit() const { return m_state.own.seatBit; }
bool MainLoop::pluginLoaded() const { return m_props && m_props->loaded(); }

namespace {
// What the trace says of each round message as it comes in.
QString describe(const RoundMessage& message, const SessionState& session) {
    // Seat bits are shown as seats relative to the own seat. The play line ends with the play
    // type's name followed by each card's text.
    if (const auto* p = std::get_if<PlayReport>(&message)) {
        std::string shown = playTypeName(p->type);
        for (CardCode c : p->cards)
            shown += ' ' + cardText(c);
        return QStringLiteral("play: seat %1 cards %2 type %3 flag %4 next %5 | %6")
            .arg(session.relativeOf(p->seatBit)).arg(p->cards.size()).arg(p->type).arg(p->trickFlag)
            .arg(session.relativeOf(p->nextSeatBit)).arg(QString::fromStdString(shown));
    }
    if (const auto* d = std::get_if<Deal>(&message))
        return QStringLiteral("deal: %1 cards").arg(d->cards.size());
    if (const auto* t = std::get_if<CallingTurn>(&message))
        return QStringLiteral("calling-turn: seat %1 offer %2").arg(session.relativeOf(t->seatBit)).arg(t->offer);
    if (const auto* c = std::get_if<CallChoice>(&message))
        return QStringLiteral("call-result: seat %1 choice %2 rank %3 suit %4")
            .arg(session.relativeOf(c->seatBit)).arg(c->choice).arg(c->rank).arg(c->suitBit);
    // Any message that is none of the four above is read as a SettlementRecord; std::get throws
    // std::bad_variant_access if it is not one.
    const auto& r = std::get<SettlementRecord>(message);
    return QStringLiteral("settlement-record: seat %1").arg(session.relativeOf(r.seatBit));
}
}  // namespace

// Decode, decide, draw: the dispatcher decoded the frame, the model decides, the views draw.
void MainLoop::onRoundMessage(const RoundMessage& message) {
    if (traceEnabled()) {
        const QString line = describe(message, m_state);
        // Each line starts with a category before ": ". For "deal: 13 cards", the trace category
        // is "deal" and the text is "13 cards".
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        trace(line.left(colon).toLatin1().constData(), line.mid(colon + 2));
    }
    if (std::holds_alternative<Deal>(message))
        apply(m_session.ownDealStarted());
    if (m_props && m_props->holds(message))
        return;  // the plug-in's side settles it, and the watchers hear of it then
    apply(m_round.receive(message));
    if (traceEnabled()) {
        // The own hand after a deal or an own play, so a run's log shows what the player holds.
        const auto* p = std::get_if<PlayReport>(&message);
        if (std::holds_alternative<Deal>(message) || (p && p->seatBit == m_state.own.seatBit)) {
            // hands[0] is the own hand; its first count codes are joined with spaces.
            const Hand& hand = m_round.state().hands[0];
            std::string cards;
            for (int k = 0; k < hand.count; ++k)
                cards += (k ? " " : "") + cardText(hand.codes[static_cast<size_t>(k)]);
            trace("hand", QStringLiteral("%1 | %2").arg(hand.count).arg(QString::fromStdString(cards)));
        }
    }
    // The hook sees every message the plug-in did not hold, after the round has drawn it.
    if (afterRoundMessage)
        afterRoundMessage(message);
}

void MainLoop::onSessionMessage(const SessionMessage& message) { apply(m_session.receive(message)); }

void MainLoop::act(const RoundIntent& intent) { apply(m_round.act(intent)); }
void MainLoop::act(const SessionIntent& intent) { apply(m_session.act(intent)); }

void MainLoop::act(const ChatIntent& intent) {
    // The context gives the chat the seats, the milliseconds since the chat clock started, and
    // whether the player is a spectator and logged in.
    const ChatContext context{chatSeats(m_state), m_chatClock.elapsed(), m_state.launch.spectator, m_state.loggedIn};
    const ChatInputResult result = m_chat.act(intent, context, m_phrases);
    if (result.send) {
        // The send routine packs the pending text into the frame and empties it.
        m_transport.pendingChatText = result.send->pendingText;
        // A local copy is sent, as in apply, because SendFrame is handed a modifiable frame.
        CommandFrame frame = result.send->frame;
        SendFrame(m_transport, frame);
    }
    if (m_chatView)
        m_chatView->drawInput(result);
}

void MainLoop::apply(const Effects& fx) {
    for (const CommandFrame& frame : fx.frames) {
        // Copied because fx is const while SendFrame is handed a modifiable frame.
        CommandFrame f = frame;
        SendFrame(m_transport, f);
    }
    if (m_chatView) {
        // Clearing the table for a round also closes the chat history.
        for (const ViewChange& v : fx.view)
            if (std::holds_alternative<view::RoundCleared>(v))
                m_chatView->Talk()->hide();
    }
    if (m_roundView) {
        // With no round view, only the clock is drawn, and only when a ClockChanged change came
        // through.
        m_roundView->draw(fx.view);
    } else {
        for (const ViewChange& v : fx.view)
            if (std::holds_alternative<view::ClockChanged>(v))
                m_clock.draw(m_round.clock());
    }
    // Keeps the PlayCountdown task in step with the round model's flag: armed when the model
    // turned it on, disarmed when it turned it off, untouched when they agree.
    if (m_round.playCountdownOn() != m_scheduler.armed(Task::PlayCountdown)) {
        if (m_round.playCountdownOn())
            m_scheduler.arm(Task::PlayCountdown, 0);
        else
            m_scheduler.disarm(Task::PlayCountdown);
    }
    for (const SessionStep& step : fx.steps)
        carryOut(step);
    const SessionRequests& r = fx.session;
    // Any positive number of ready-countdown seconds arms the task from 0.
    if (r.readyCountdownSeconds > 0)
        m_scheduler.arm(Task::ReadyCountdown, 0);
    if (r.restartBubbleCount)
        m_scheduler.restartSeatBubbleCount();
    if (r.minimiseLobby)
        minimiseLobby();
    // A handled score sheet releases the departure hold on the transport.
    if (r.scoreSheetHandled)
        m_transport.departureHold = false;
    if (r.leave)
        apply(m_session.exitConfirmed());  // the exit path, as if confirmed
}

void MainLoop::onReconnectAnswer(const CommandFrame& frame) {
    // Only the accepted flag of the decoded answer reaches the session.
    apply(m_session.reconnectAnswered(decodeReconnectAnswer(frame).accepted));
}

void MainLoop::onChat(const CommandFrame& frame) {
    const ChatReceived received = m_chat.receive(decodeChatLine(frame), chatSeats(m_state), m_phrases);
    // A blinking line starts the chat button's blink for kChatBlinkCount times.
    if (received.blink)
        m_scheduler.startChatBlink(kChatBlinkCount);
    if (m_chatView)
        m_chatView->drawReceived(received);
}

void MainLoop::pluginReceive(const CommandFrame& frame) { if (m_props) m_props->receive(frame); }
void MainLoop::setPluginScoreReady() { if (m_props) m_props->resultsArrived(); }

// The deal's first steps, before the held plug-in frames go: the room rules give way to the round,
// the lobby hears of the deal under its own title (whatever the custom title says), the last
// round leaves the table.
void MainLoop::ownDealArriving() {
    m_form.showRoomRules(false);
    const QString lobby = QString::fromUtf8(kLobbyTitle.data(), static_cast<qsizetype>(kLobbyTitle.size()));
    // The plug-in hears of the new round before the lobby message goes out and before the round
    // resets.
    if (m_props) m_props->newRound();
    if (m_bus.findWindow(lobby))
        m_bus.postMessage(lobby, kLobbyDeal);
    // The reset comes last, so its view changes clear the table after the steps above.
    apply(m_round.resetRound());
}

}  // namespace vexal
