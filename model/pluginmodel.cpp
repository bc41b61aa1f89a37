/*
 * Turns the table's events into ordered lists of plug-in steps while tracking the plug-in's state;
 * it never calls the plug-in itself. Loading starts from a seat information in a logged-in
 * session, and the state stays Off until `loadAnswered` reports a start, so every method guarded
 * by `loaded()` returns nothing meanwhile. At a round's end the fourth settlement frame is held,
 * `roundEndStep` asks for the score information, and `settle` releases the frame and runs any exit
 * that `removed` deferred. `exit` leaves the state NotLoaded, so a later seat information can load
 * the plug-in again.
 */
#include "model/pluginmodel.h"

#include <cstdlib>

namespace vexal {

namespace {
// The number an outbox text stands for: its leading digits, as the plug-in writes them; a text
// without any is 0, which no kind acts on.
int textNumber(const std::string& text) {
    const char* start = text.c_str();
    char* end = nullptr;
    // `strtol` skips leading spaces and takes a sign, so " 3x" gives 3 and "-2" gives -2, which no
    // kind's range accepts.
    const long n = std::strtol(start, &end, 10);
    // No digits leave `end` at `start`; a number past a million either way also gives 0, which
    // keeps the cast to int in range.
    if (end == start || n < -1000000 || n > 1000000)
        return 0;
    return static_cast<int>(n);
}

void append(PluginSteps& to, PluginSteps more) {
    to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}
}  // namespace

// ---- loading and the seats

PluginSteps PluginModel::seatDescribed(int seat) {
    PluginSteps steps;
    // The frame or the launch said no: off for the whole session, a running plug-in closed.
    if (m_session.pluginOff) {
        if (loaded())
            append(steps, exit(0));
        // Set after `exit`, which leaves NotLoaded, so only Off remains and no later seat
        // information loads the plug-in.
        m_state = PluginState::Off;
        return steps;
    }
    if (m_state == PluginState::NotLoaded) {
        // Without a login the state becomes Off, and since only NotLoaded starts a load, the
        // plug-in stays off for the session.
        if (!m_session.loggedIn) {
            m_state = PluginState::Off;
            return steps;
        }
        // Until the plug-in says it started it is off: nothing reaches a half-made plug-in.
        m_state = PluginState::Off;
        // Kept so that `loadAnswered` can describe this seat once the start is confirmed.
        m_pendingSeat = seat;
        const LaunchParameters& launch = m_session.launch;
        steps.push_back(plugin::Load{launch.account, launch.password, 1, launch.propNumber});
        return steps;
    }
    // In the Off state nothing reaches the plug-in.
    if (loaded())
        append(steps, seatSteps(seat));
    return steps;
}

PluginSteps PluginModel::seatSteps(int seat) const {
    PluginSteps steps;
    // Only relative seats 0 to 3 exist.
    if (seat < 0 || seat > 3)
        return steps;
    // A seat described again is a new player for the plug-in.
    if (seat != 0)
        steps.push_back(plugin::ClearUser{seat});
    const PlayerRecord& p = m_session.players[static_cast<size_t>(seat)];
    // A player without coins is only cleared; no user information follows.
    if (p.coins <= 0)
        return steps;
    PropSeat s;
    s.nickname = p.nickname;
    s.shownName = m_session.shownNames[static_cast<size_t>(seat)];
    // The own seat's bit comes from the session's own record, not from the player list.
    s.seatBit = seat == 0 ? m_session.own.seatBit : p.seatBit;
    s.relativeSeat = seat;
    s.hasCredit = p.credit != 0;
    // Any nonzero sex is handed on as 1.
    s.sex = p.sex != 0 ? 1 : 0;
    s.account = p.account;
    s.faceCode = p.faceCode;
    steps.push_back(plugin::SetUserinfo{s});
    return steps;
}

PluginSteps PluginModel::loadAnswered(bool present, bool started, bool chests) {
    PluginSteps steps;
    const int seat = m_pendingSeat;
    // The pending seat is used up whatever the answer.
    m_pendingSeat = -1;
    if (!present) {
        // Off, not NotLoaded: a missing plug-in is not tried again this session.
        m_state = PluginState::Off;
        return steps;
    }
    if (!started) {
        // A refused start is not for the session: the next seat information tries again.
        m_state = PluginState::NotLoaded;
        m_ready = false;
        return steps;
    }
    // A fresh start begins with no held frame, no settlement count and no round-end request.
    m_state = chests ? PluginState::WithChests : PluginState::Started;
    m_ready = true;
    m_settlementCount = 0;
    m_held.reset();
    m_roundEndRequested = false;
    m_resultsReady = false;
    m_exitDeferred = false;
    steps.push_back(plugin::BankButton{true});
    // `m_pendingSeat` stays -1 when no seat information started the load.
    if (seat >= 0)
        append(steps, seatSteps(seat));
    return steps;
}

PluginSteps PluginModel::userRefused() {
    // Off overrides the NotLoaded that `exit` leaves, so the plug-in is not loaded again.
    PluginSteps steps = exit(0);
    m_state = PluginState::Off;
    return steps;
}

PluginSteps PluginModel::seatCleared(int seat) {
    // Seat 0 is never cleared.
    if (!loaded() || seat < 1 || seat > 3)
        return {};
    return {plugin::ClearUser{seat}};
}

PluginSteps PluginModel::failed() {
    PluginSteps steps;
    // Read before the state changes, because `loaded()` depends on it; no `Exit` call follows,
    // since the plug-in is already gone.
    const bool wasLoaded = loaded();
    m_state = PluginState::Off;
    m_ready = false;
    m_viewRequested = false;
    m_shownView = 0;
    if (wasLoaded) {
        steps.push_back(plugin::ChestsUnloaded{});
        steps.push_back(plugin::BankButton{false});
    }
    // A held round end is settled on the next pass, as without a plug-in.
    return steps;
}

// ---- the round's end

void PluginModel::resultsArrived() {
    m_resultsReady = true;
}

PluginSteps PluginModel::settlementRecord(const SettlementRecord& record, bool& held) {
    held = false;
    if (!loaded())
        return {};
    // Counted only while loaded: the first three frames pass on, and the fourth (count 3 becoming
    // 4) is held and the count starts over.
    if (++m_settlementCount < 4)
        return {};
    m_settlementCount = 0;
    m_held = record;
    m_roundEndRequested = true;
    held = true;
    return {plugin::InitShowEnd{}};
}

PluginSteps PluginModel::roundEndStep() {
    if (!m_roundEndRequested)
        return {};
    // Without the plug-in, or before command 46 set the results flag, the request is dropped and
    // the held frame settles at once.
    if (!loaded() || !m_resultsReady) {
        m_roundEndRequested = false;
        return settle();
    }
    return {plugin::AskScoreInfo{}};
}

PluginSteps PluginModel::scoreInfoAnswered(int answer, const PropScoreInfo& info) {
    PluginSteps steps;
    // Any other answer leaves the request set, so the next `roundEndStep` asks again; an answer
    // after the request is gone is ignored.
    if (answer != 1 || !m_roundEndRequested)
        return steps;
    m_roundEndRequested = false;
    m_resultsReady = false;
    steps.push_back(plugin::PropScore{info.propTexts, info.propBonus});
    // With chests the settlement waits for `chestRoundOver`.
    if (m_state == PluginState::WithChests) {
        steps.push_back(plugin::ChestRound{info, m_state});
        return steps;
    }
    append(steps, settle());
    return steps;
}

PluginSteps PluginModel::chestRoundOver() {
    return settle();
}

PluginSteps PluginModel::chestAnimation(bool on) {
    if (m_state != PluginState::WithChests)
        return {};
    return {plugin::ShowGif{1, on}};
}

// The held frame to the settlement and the plug-in's next-round view, then an exit that waited for
// the settlement.
PluginSteps PluginModel::settle() {
    PluginSteps steps;
    // Without a held frame nothing happens, and a deferred exit stays deferred.
    if (!m_held)
        return steps;
    steps.push_back(plugin::Settle{*m_held});
    m_held.reset();
    // After `failed` the frame still settles, but the plug-in gets no next-round view.
    if (loaded())
        steps.push_back(plugin::InitShowNext{false});
    if (m_exitDeferred) {
        // Cleared before the call, because `exit(0)` does nothing while the flag is set.
        m_exitDeferred = false;
        append(steps, exit(0));
    }
    return steps;
}

// ---- the outbox

PluginSteps PluginModel::outboxItem(const PropOutboxItem& item) {
    if (!loaded())
        return {};
    switch (item.kind) {
        case 0:
            if (!item.text.empty())
                return {plugin::ChatLine{item.text}};
            return {};
        case 1:
            if (!item.text.empty() && item.listA.size() == 4)
                return {plugin::Notice{item.text, item.listA, item.listB}};
            return {};
        case 2:
            // A frame is sent only at exactly the command frame size.
            if (item.frame.size() == kFrameSize) {
                plugin::Send send;
                std::copy(item.frame.begin(), item.frame.end(), send.frame.begin());
                return {send};
            }
            return {};
        case 3: {
            const int seat = textNumber(item.text);
            if (seat >= 1 && seat <= 3)
                return {plugin::PortraitClick{seat}};
            return {};
        }
        case 4: {
            // The hand takes two keys: Esc and F1.
            const int key = textNumber(item.text);
            if (key == kHandKeyEscape || key == kHandKeyF1)
                return {plugin::HandKey{key}};
            return {};
        }
        case 5: {
            const int seat = textNumber(item.text);
            if (seat >= 0 && seat <= 3)
                return {plugin::PortraitHover{seat}};
            return {};
        }
        default:
            return {};
    }
}

// ---- the session

PluginSteps PluginModel::newRound() {
    // Reset even while the plug-in is not loaded; the empty `PropScore` clears the previous
    // round's prop lines.
    m_settlementCount = 0;
    if (!loaded())
        return {};
    return {plugin::ChestsCleared{}, plugin::InitShowNext{true}, plugin::PropScore{}};
}

PluginSteps PluginModel::exit(int why) {
    PluginSteps steps;
    if (!loaded())
        return steps;
    // A removal's exit waits for the held round end; leaving on top of it changes nothing.
    if (m_exitDeferred && why == 0)
        return steps;
    steps.push_back(plugin::Exit{why});
    steps.push_back(plugin::ChestsUnloaded{});
    steps.push_back(plugin::BankButton{false});
    // NotLoaded rather than Off, so a later seat information may load it again; callers that end
    // it for the session set Off afterwards.
    m_state = PluginState::NotLoaded;
    m_ready = false;
    m_held.reset();
    m_roundEndRequested = false;
    m_resultsReady = false;
    m_viewRequested = false;
    m_shownView = 0;
    return steps;
}

PluginSteps PluginModel::removed() {
    if (loaded() && m_roundEndRequested) {
        // `settle` runs this exit once the held frame is released.
        m_exitDeferred = true;
        return {};
    }
    return exit(0);
}

PluginSteps PluginModel::connection(bool up) {
    if (!loaded())
        return {};
    // Kind 3 reports the connection.
    return {plugin::RecState{3, up, 0}};
}

PluginSteps PluginModel::seatVideo(int seat, bool portraitShown) {
    if (!loaded() || seat < 0 || seat > 3)
        return {};
    // Kind 2 reports a seat's portrait.
    return {plugin::RecState{2, portraitShown, seat}};
}

// ---- keys, buttons and the pointer

PluginSteps PluginModel::functionKey(int number) {
    if (!loaded() || number < 1 || number > 6)
        return {};
    // F1 (1) becomes 112, F6 (6) becomes 117.
    return {plugin::SetKeyDown{kPluginFirstKeyCode + number - 1}};
}

PluginSteps PluginModel::escape() {
    if (!loaded())
        return {};
    return {plugin::SetBankState{2}};
}

PluginSteps PluginModel::tableButton(int index) {
    // Sound settings, score sheet, session record and leave each open a window the bank would
    // otherwise cover.
    if (!loaded() || (index != 3 && index != 5 && index != 6 && index != 8))
        return {};
    return {plugin::SetBankState{2}};
}

PluginSteps PluginModel::bankButton() {
    if (!loaded())
        return {};
    // State 0 opens the bank.
    return {plugin::SetBankState{0}};
}

PluginSteps PluginModel::exitConfirmClosed() {
    if (!loaded())
        return {};
    return {plugin::UpdataMyProp{false}};
}

PluginSteps PluginModel::resized() {
    if (!loaded())
        return {};
    return {plugin::FixBuffPos{}};
}

PluginSteps PluginModel::pointerOverSeat(int seat) {
    // One request at a time: `pointerOverBackground` allows the next.
    if (!loaded() || m_viewRequested || seat < 0 || seat > 3)
        return {};
    m_viewRequested = true;
    return {plugin::ShowVxVideo{seat, true}};
}

void PluginModel::videoShown(int seat, bool shown) {
    // A false answer leaves the previous view recorded.
    if (shown)
        m_shownView = seat + 1;
}

PluginSteps PluginModel::pointerOverBackground() {
    // Cleared even when no view is shown, so the next hover can ask again; the shown view is
    // forgotten even when the plug-in is not loaded.
    m_viewRequested = false;
    if (m_shownView < 1 || m_shownView > 4)
        return {};
    const int seat = m_shownView - 1;
    m_shownView = 0;
    if (!loaded())
        return {};
    return {plugin::ShowVxVideo{seat, false}};
}

}  // namespace vexal
