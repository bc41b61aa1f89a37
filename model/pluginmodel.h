// `PluginModel`: the prop plug-in as the table sees it — its state, whether frames and calls reach
// it, the held fourth settlement frame, and what each item of its outbox makes the table do. It
// decides only: every call into the plug-in and every action on the table is a `PluginStep` the
// wiring carries out, and what the plug-in answers comes back through the methods below.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/session.h"
#include "net/command.h"
#include "net/messages/settlement.h"

namespace vexal {

// The plug-in's state: not loaded yet, off for the session, started without or with chests.
enum class PluginState : int { Off = -1, NotLoaded = 0, Started = 1, WithChests = 2 };

// One item the plug-in hands over from its outbox (the table's own copy of it).
struct PropOutboxItem {
    int kind = -1;
    std::string text;  // UTF-8
    std::vector<uint8_t> frame;
    std::vector<int> listA;
    std::vector<int> listB;
};

// What the plug-in says about the round just ended (`GetScoreInfo`), by relative seat.
struct PropScoreInfo {
    std::array<std::string, 4>
        propTexts{};  // score-sheet lines cut at "|", each ending in 8 digits of colour
    std::array<double, 4> propBonus{};
    std::array<std::string, 4> winnerNames{};
    std::array<std::string, 4> extraLines{};
};

// The seat data the plug-in is handed when a player with coins sits down.
struct PropSeat {
    std::string nickname;
    std::string shownName;
    int seatBit = 0;
    int relativeSeat = 0;
    bool hasCredit = false;
    int sex = 0;
    std::string account;
    std::string faceCode;
};

// The keys the plug-in hears: F1 to F6 reach it as 112 to 117.
constexpr int kPluginFirstKeyCode = 112;
// Keys an outbox item may press on the hand.
constexpr int kHandKeyEscape = 27;
constexpr int kHandKeyF1 = 112;

namespace plugin {
// Calls into the plug-in, in the order they are made.
struct Load {
    std::string account, password;
    int scaleCode = 1;
    int pluginNumber = 0;
};
struct Exit {
    int why = 0;
};  // 0 leaving the table, 1 the table window closes
struct SetUserinfo {
    PropSeat seat;
};
struct ClearUser {
    int seat = 0;
};
struct RecState {
    int what = 3;
    bool on = false;
    int seat = 0;
};
struct SetKeyDown {
    int code = 0;
};
struct SetBankState {
    int state = 0;
};  // 0 open, 2 close
struct UpdataMyProp {
    bool on = false;
};
struct FixBuffPos {};
struct ShowVxVideo {
    int seat = 0;
    bool show = false;
};
struct InitShowEnd {};
struct InitShowNext {
    bool newRound = false;
};
struct AskScoreInfo {};
struct ShowGif {
    int animation = 1;
    bool on = false;
};
// What the table does.
struct ChatLine {
    std::string text;
};
struct Notice {
    std::string text;
    std::vector<int> listA, listB;
};
struct Send {
    CommandFrame frame{};
};
struct PortraitClick {
    int seat = 0;
};
struct HandKey {
    int key = 0;
};  // kHandKeyEscape or kHandKeyF1
struct PortraitHover {
    int seat = 0;
};
// The prop lines and bonuses for the score sheet, handed to the round before it settles.
struct PropScore {
    std::array<std::string, 4> texts{};
    std::array<double, 4> bonus{};
};
struct Settle {
    SettlementRecord record;
};  // the held fourth frame goes to the settlement
struct ChestRound {
    PropScoreInfo info;
    PluginState state = PluginState::WithChests;
};
struct ChestsCleared {};   // a new round: the chests and the notice go
struct ChestsUnloaded {};  // the plug-in is gone: so are its chests
struct BankButton {
    bool shown = false;
};
}  // namespace plugin

using PluginStep =
    std::variant<plugin::Load, plugin::Exit, plugin::SetUserinfo, plugin::ClearUser, plugin::RecState,
                 plugin::SetKeyDown, plugin::SetBankState, plugin::UpdataMyProp, plugin::FixBuffPos,
                 plugin::ShowVxVideo, plugin::InitShowEnd, plugin::InitShowNext, plugin::AskScoreInfo,
                 plugin::ShowGif, plugin::ChatLine, plugin::Notice, plugin::Send, plugin::PortraitClick,
                 plugin::HandKey, plugin::PortraitHover, plugin::PropScore, plugin::Settle,
                 plugin::ChestRound, plugin::ChestsCleared, plugin::ChestsUnloaded, plugin::BankButton>;
using PluginSteps = std::vector<PluginStep>;

class PluginModel {
public:
    explicit PluginModel(const SessionState& session) : m_session(session) {}

    PluginState state() const { return m_state; }
    // Frames are forwarded and calls made only while this holds.
    bool loaded() const { return static_cast<int>(m_state) > 0; }
    // Loading finished: the outbox is polled.
    bool ready() const { return m_ready; }
    bool roundEndRequested() const { return m_roundEndRequested; }
    bool resultsReady() const { return m_resultsReady; }

    // A seat information arrived (the session has taken it): the load decision, then the seat
    // for the plug-in.
    PluginSteps seatDescribed(int seat);
    // The answer to `plugin::Load`: the start refused, or started with or without chests. A
    // plug-in that is missing or could not be made counts as `present` false.
    PluginSteps loadAnswered(bool present, bool started, bool chests);
    // `SetUserinfo` answered false: the plug-in is closed for the session.
    PluginSteps userRefused();
    PluginSteps seatCleared(int seat);
    // A call threw and the plug-in is gone: the table plays on without it.
    PluginSteps failed();

    // Command 46: the plug-in's results for the round are ready.
    void resultsArrived();
    // A settlement frame (command 9). While the plug-in runs the fourth of a round is held back:
    // `held` tells the caller not to hand it on.
    PluginSteps settlementRecord(const SettlementRecord& record, bool& held);
    // The main timer's round-end step, on every pass while the request is set.
    PluginSteps roundEndStep();
    // The answer to `plugin::AskScoreInfo`: 1 with `info` filled, anything else not yet.
    PluginSteps scoreInfoAnswered(int answer, const PropScoreInfo& info);
    // The chest round is over: the held frame goes to the settlement.
    PluginSteps chestRoundOver();
    // The chest reveal starts (true) or ends: the plug-in's animation over it.
    PluginSteps chestAnimation(bool on);

    // One item of the outbox.
    PluginSteps outboxItem(const PropOutboxItem& item);

    // A deal of a new round.
    PluginSteps newRound();
    // Leaving the table (0), a failed reconnection (0) or the table window closing (1).
    PluginSteps exit(int why);
    // The server removed the player: while a round end waits for the plug-in, the exit waits
    // until the held frame is settled.
    PluginSteps removed();
    // The connection to the server came up or went.
    PluginSteps connection(bool up);
    // A seat's video view took the portrait's place (false) or the portrait is shown again (true).
    PluginSteps seatVideo(int seat, bool portraitShown);

    // Keys and buttons: F1..F6 as 1..6; Esc; the table buttons by index; the bank button.
    PluginSteps functionKey(int number);
    PluginSteps escape();
    PluginSteps tableButton(int index);
    PluginSteps bankButton();
    PluginSteps exitConfirmClosed();
    PluginSteps resized();

    // The pointer over the own prop label (seat 0) or another seat's video view, and over the
    // table background.
    PluginSteps pointerOverSeat(int seat);
    PluginSteps pointerOverBackground();
    // The answer to `plugin::ShowVxVideo` with show true.
    void videoShown(int seat, bool shown);

private:
    PluginSteps settle();
    // What the plug-in hears of a seat's player: a seat described again is cleared first.
    PluginSteps seatSteps(int seat) const;

    const SessionState& m_session;
    PluginState m_state = PluginState::NotLoaded;
    bool m_ready = false;
    int m_pendingSeat = -1;  // the seat whose information started the loading
    int m_settlementCount = 0;
    std::optional<SettlementRecord> m_held;
    bool m_roundEndRequested = false;
    bool m_resultsReady = false;
    bool m_exitDeferred = false;
    bool m_viewRequested = false;
    int m_shownView = 0;  // seat + 1, 0 none
};

}  // namespace vexal
