// The replay of a recorded round in a table window of its own: `ReplayTable` is the table's own
// window, models and views over a dispatcher fed from the record instead of a socket; `ReplayWindow`
// puts it over the control strip and moves it as the replay model says; `SessionReplays` gives the
// live table's session record (历史) a replay of each of its rounds.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "model/replay.h"
#include "model/replayrecord.h"
#include "model/roundmodel.h"
#include "model/sessionmodel.h"
#include "net/dispatcher.h"
#include "net/rings.h"
#include "table/clockview.h"

class QEventLoop;
class QVBoxLayout;

namespace vexal {

class MainForm;
class MainLoop;
class ReplayControls;
class RoundView;
class SessionView;

// A table that shows frames from a record. It has no socket, no lobby and no session timers: what
// its models ask to send, post or arm goes nowhere, and its score sheet is written to its own
// folder, never to the live table's.
class ReplayTable : public QObject, public DispatchHandlers {
    Q_OBJECT
public:
    // `folder`: where the table writes its statistics file ("info.vx").
    ReplayTable(QWidget* parent, const QString& folder);
    ~ReplayTable() override;

    MainForm& form() { return *m_form; }
    RoundView& roundView() { return *m_roundView; }
    const SessionState& state() const { return m_state; }
    const RoundModel& round() const { return m_round; }

    // One frame as the live table takes it, drawn with its animations and pauses.
    void feed(const CommandFrame& frame);
    // Frames that only bring the table up to date, none of them drawn; the table is drawn once as
    // it stands after the last.
    void catchUp(const std::vector<ReplayFrame>& frames, size_t from, size_t to);

    // The round's animations and pauses run `speed` times as fast; `hurry` ends the one running and
    // every one after it at once, until called with false.
    void setSpeed(double speed) { m_speed = speed; }
    void hurry(bool on);
    bool drawing() const { return m_drawing > 0; }

    // DispatchHandlers
    uint8_t ownSeatBit() const override { return m_state.own.seatBit; }
    bool pluginLoaded() const override { return false; }
    void onRoundMessage(const RoundMessage& message) override;
    void onSessionMessage(const SessionMessage& message) override;
    void onChat(const CommandFrame&) override {}
    void onReconnectAnswer(const CommandFrame&) override {}
    void pluginReceive(const CommandFrame&) override {}
    void setPluginScoreReady() override {}
    void ownDealArriving() override;

private:
    void apply(const Effects& fx);
    void carryOut(const SessionStep& step);
    void wait(int ms);

    QString m_folder;
    SessionState m_state;
    std::unique_ptr<MainForm> m_form;
    Transport m_transport;
    Dispatcher m_dispatcher;
    RoundModel m_round;
    SessionModel m_session;
    ClockView m_clock;
    SessionView* m_sessionView = nullptr;  // the form's
    std::unique_ptr<RoundView> m_roundView;
    double m_speed = 1;
    bool m_hurry = false;
    int m_drawing = 0;
    QEventLoop* m_waiting = nullptr;
};

struct ReplayOptions {
    QString folder;  // where the replayed table writes its statistics file
    // Every hand open: the dealt hands by absolute seat, which the replay shows less what was played.
    std::optional<std::array<std::vector<CardCode>, 4>> dealt;
    bool paused = false;
    QString title = QStringLiteral("Vexal 回放");
};

class ReplayWindow : public QWidget {
    Q_OBJECT
public:
    ReplayWindow(std::vector<ReplayFrame> frames, ReplayOptions options, QWidget* parent = nullptr);
    ~ReplayWindow() override;

    const ReplayModel& model() const { return m_model; }
    ReplayTable& table() { return *m_table; }
    ReplayControls& controls() { return *m_controls; }

    // Starts the playback from where the replay stands (unless paused).
    void start();
    // The strip's buttons; while the table draws, they wait for it, which hurries.
    void act(const ReplayIntent& intent);
    // Straight to the table after play k, nothing drawn on the way; false when there is no such play.
    bool seekPlay(int k);
    // Straight to the end, the settlement shown, nothing drawn on the way.
    void seekEnd();
    // The window as it shows, with the table's own windows that lie over it (the score sheet).
    QImage picture();
    bool busy() const { return m_busy; }
    const QString& folder() const { return m_options.folder; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void carryOut(const ReplayMove& move, bool animated);
    void nextFrame();
    void settle();
    void newTable();

    ReplayModel m_model;
    ReplayOptions m_options;
    QVBoxLayout* m_layout = nullptr;
    std::unique_ptr<ReplayTable> m_table;
    ReplayControls* m_controls = nullptr;
    QTimer m_next;
    bool m_busy = false;
    std::deque<ReplayIntent> m_waitingIntents;
};

// The live table's rounds for its session record: every frame the table takes goes to a
// `RoundRecorder`, and a double click on a round of 历史 opens that round's replay, from the seat
// of this table, in a window of its own; the live table goes on. Replays write their sheets into
// a folder of their own.
class SessionReplays : public QObject {
    Q_OBJECT
public:
    SessionReplays(MainLoop& loop, MainForm& form, const SessionState& state);
    ~SessionReplays() override;

    const RoundRecorder& recorder() const { return m_recorder; }
    // Opens round `number`'s replay; null when the round is not kept.
    ReplayWindow* openReplay(int number);

private:
    const SessionState& m_state;
    RoundRecorder m_recorder;
    QElapsedTimer m_clock;
    QString m_folder;
    int m_opened = 0;
    std::vector<std::unique_ptr<ReplayWindow>> m_windows;
};

SessionReplays* installSessionReplays(MainLoop& loop, MainForm& form, const SessionState& state);

}  // namespace vexal
