/*
 * Drives a round's video corner: each game or transport event becomes a VideoEffects list of steps
 * to carry out in order, while the model keeps per-seat tile flags, the latest frame of each seat,
 * closed, enlarged and shown flags, and per-slot send counters. roundStarted configures the
 * transport and logs in. Own capture starts once the own information has arrived. The first
 * transition to logged-in connects a slot for each named peer. Captured frames are sent to
 * connected slots and received frames are shown on the matching seat. roundEnded, seatRemoved,
 * leaving and closing undo this; most handlers return no steps while on() is false.
 */
#include "model/videomodel.h"

#include <algorithm>

namespace vexal {

namespace vs = videostep;

// Joins each part's decimal digits without separators or padding; {12, 3, 45} gives "12345.bmp".
std::string photoFileName(const PhotoTime& t) {
    std::string name;
    for (int part : t)
        name += std::to_string(part);
    return name + ".bmp";
}

VideoModel::VideoModel(const SessionState& session) : m_session(session) {}

VideoEffects VideoModel::roundStarted() {
    VideoEffects fx;
    if (!on())
        return fx;
    // Resets login and peer state so that the next logged-in report connects peers again.
    m_loggedIn = false;
    m_peersOpened = false;
    m_roundOpen = true;
    m_sendCounts = {};
    fx.then(vs::Configure{m_session.launch.serverHost, kVideoServerPort, kVideoPeerSlots});
    fx.then(vs::Login{m_session.launch.account});
    // Replays an own information that arrived while capture was stopped, for example after the
    // previous round's end; refreshOwnDisplay adds steps only when capture is already running.
    if (m_ownInformation && !m_ownRunning)
        fx.append(ownInformationArrived());
    fx.append(refreshOwnDisplay());
    return fx;
}

VideoEffects VideoModel::ownInformationArrived() {
    VideoEffects fx;
    if (!on())
        return fx;
    m_ownInformation = true;
    VideoTile& own = m_tiles[0];
    own.strip = false;
    own.view = false;
    fx.then(vs::TileChanged{0});
    // Capture stays running across this call, so no second start is issued.
    if (m_ownRunning) {
        // The view was put away above; it comes back over the portrait with the next refresh.
        fx.then(vs::OwnRefreshRequested{});
        return fx;
    }
    fx.then(vs::OpenCapture{});
    fx.then(vs::SetCaptureOptions{});
    fx.then(vs::StartCapture{true});
    return fx;
}

// Unlike most handlers, this one does not check on(); a success marks capture running even if the
// switch has just gone off.
VideoEffects VideoModel::captureStarted(bool failed) {
    VideoEffects fx;
    if (!failed) {
        m_ownRunning = true;
        fx.then(vs::OwnRefreshRequested{});
        return fx;
    }
    // Without a camera the peers' video still shows: only the own view stays away, and the player
    // hears why once.
    if (!m_noDeviceSaid) {
        m_noDeviceSaid = true;
        fx.then(vs::ChatLine{std::string(kNoVideoDeviceLine)});
    }
    return fx;
}

VideoEffects VideoModel::refreshOwnDisplay() {
    VideoEffects fx;
    if (!on() || !m_ownRunning)
        return fx;
    VideoTile& own = m_tiles[0];
    own.portrait = true;
    own.view = true;
    own.strip = true;
    own.reopen = false;
    fx.then(vs::SeatShows{0, false});
    fx.then(vs::TileChanged{0});
    return fx;
}

VideoEffects VideoModel::transportStateChanged(int state, const VideoSlots& slots) {
    VideoEffects fx;
    if (!on())
        return fx;
    const bool was = m_loggedIn;
    m_loggedIn = state == kVideoLoggedIn;
    // Only the move from not logged in to logged in acts, and only once per round; roundEnded sets
    // m_peersOpened, so a late login connects nothing until roundStarted clears it.
    if (!m_loggedIn || was || m_peersOpened)
        return fx;
    m_peersOpened = true;
    // Slots taken here count as taken for the next seat: the transport reports them later.
    VideoSlots taken = slots;
    const int count = static_cast<int>(taken.size());
    for (int s = 1; s <= 3; ++s) {
        const std::string& player = m_session.shownNames[static_cast<size_t>(s)];
        if (player.empty())
            continue;
        int slot = 0;
        // A slot already holding the player is preferred, lowest index first; otherwise the
        // highest-numbered slot with a state below 1 is used. With three free slots, seats 1, 2
        // and 3 get slots 3, 2 and 1.
        for (int k = 1; k <= count && slot == 0; ++k)
            if (taken[static_cast<size_t>(k - 1)].user == player)
                slot = k;
        if (slot == 0)
            for (int k = count; k >= 1 && slot == 0; --k)
                if (taken[static_cast<size_t>(k - 1)].state < 1)
                    slot = k;
        // Slots past kVideoPeerSlots are never connected, and a slot already connected is left
        // alone.
        if (slot < 1 || slot > count || slot > kVideoPeerSlots)
            continue;
        VideoSlot& chosen = taken[static_cast<size_t>(slot - 1)];
        if (chosen.state >= kVideoSlotConnected)
            continue;
        chosen = {player, 1};
        fx.then(vs::ConnectSlot{slot, player});
    }
    return fx;
}

VideoEffects VideoModel::slotStateChanged(int slot, int state) {
    VideoEffects fx;
    if (!on() || slot < 1 || slot > kVideoPeerSlots)
        return fx;
    if (state == kVideoSlotReady || state == kVideoSlotEstablished)
        fx.then(vs::SendSetUp{slot, m_frames[0]});
    return fx;
}

// A slot still setting up sends the first frames, then one in every 21: its count runs past the
// first frames through the skipped ones and starts again after each one sent.
bool VideoModel::sendsNow(int slot, int state) {
    // Established slots get every frame. Below that, for counts 0 to F-1 a frame is sent, for F to
    // F+K-1 it is skipped, and at F+K the count returns to F and sends, where F is
    // kVideoFirstFrames and K is kVideoSkippedFrames.
    if (state >= kVideoSlotEstablished)
        return true;
    int& count = m_sendCounts[static_cast<size_t>(slot)];
    if (count < kVideoFirstFrames) {
        ++count;
        return true;
    }
    if (count < kVideoFirstFrames + kVideoSkippedFrames) {
        ++count;
        return false;
    }
    count = kVideoFirstFrames;
    return true;
}

VideoEffects VideoModel::frameCaptured(const VideoBytes& frame, const VideoSlots& slots) {
    VideoEffects fx;
    if (!on())
        return fx;
    // The own frame is stored before sending, so later set-ups, photos and the enlarged window all
    // use the newest one.
    m_frames[0] = frame;
    if (m_enlarged[0])
        fx.then(vs::EnlargedFrame{0});
    // Slots beyond kVideoPeerSlots are never sent frames, matching the slots that
    // transportStateChanged may connect.
    const int count = std::min(static_cast<int>(slots.size()), kVideoPeerSlots);
    for (int k = 1; k <= count; ++k) {
        const int state = slots[static_cast<size_t>(k - 1)].state;
        if (state >= kVideoSlotConnected && sendsNow(k, state))
            fx.then(vs::SendFrame{k, frame});
    }
    return fx;
}

void VideoModel::showSeat(int seat, VideoEffects& fx) {
    VideoTile& t = m_tiles[static_cast<size_t>(seat)];
    fx.then(vs::PointsTakenMoved{seat});
    fx.then(vs::SeatShows{seat, false});
    t.frame = true;
    t.strip = true;
    t.view = true;
    t.reopen = false;
    fx.then(vs::TileChanged{seat});
    fx.then(vs::RedrawSoon{seat});
}

VideoEffects VideoModel::dataReceived(int slot, const VideoBytes& data, const VideoSlots& slots) {
    VideoEffects fx;
    if (!on() || slot < 1 || slot > static_cast<int>(slots.size()))
        return fx;
    const VideoSlot& from = slots[static_cast<size_t>(slot - 1)];
    int seat = 0;
    // A slot is matched to a seat by its user against the shown names of seats 1 to 3; data from
    // an unnamed or unknown user is dropped.
    for (int s = 1; s <= 3 && seat == 0; ++s)
        if (!from.user.empty() && m_session.shownNames[static_cast<size_t>(s)] == from.user)
            seat = s;
    if (seat == 0)
        return fx;
    const size_t i = static_cast<size_t>(seat);
    // The frame is kept even for a closed seat or an unconnected slot, so a photo can still save
    // it.
    m_frames[i] = data;
    if (from.state < kVideoSlotConnected || m_closed[i])
        return fx;
    // The first frame after a teardown shows the whole tile; later frames only redraw it.
    if (!m_tiles[i].view && !m_shown[i]) {
        m_shown[i] = true;
        showSeat(seat, fx);
    } else {
        fx.then(vs::FrameShown{seat});
    }
    if (m_enlarged[i])
        fx.then(vs::EnlargedFrame{seat});
    return fx;
}

// A seat's corner back to its portrait, its peer's state forgotten.
void VideoModel::tearDownSeat(int seat, VideoEffects& fx) {
    const size_t i = static_cast<size_t>(seat);
    VideoTile& t = m_tiles[i];
    // Clearing m_closed and m_shown lets the next peer on this seat show again on its first frame.
    t.view = t.strip = t.frame = t.reopen = false;
    t.portrait = true;
    fx.then(vs::TileChanged{seat});
    m_shown[i] = false;
    m_closed[i] = false;
    if (m_enlarged[i]) {
        m_enlarged[i] = false;
        fx.then(vs::EnlargedClosed{seat});
    }
    m_frames[i].clear();
}

void VideoModel::stopOwn(VideoEffects& fx) {
    fx.then(vs::StopCapture{});
    VideoTile& own = m_tiles[0];
    own.view = own.strip = own.reopen = false;
    // portraitEnabled is set here as well, unlike in tearDownSeat.
    own.portrait = own.portraitEnabled = true;
    fx.then(vs::HintHidden{});
    fx.then(vs::TileChanged{0});
}

VideoEffects VideoModel::roundEnded(const VideoSlots& slots) {
    VideoEffects fx;
    // The round's first settlement record ends it; the other three find it over.
    if (!on() || !m_roundOpen)
        return fx;
    // Only the first call per round acts; the later calls see m_roundOpen false and return no
    // steps.
    m_roundOpen = false;
    for (int s = 1; s <= 3; ++s) {
        const std::string& player = m_session.shownNames[static_cast<size_t>(s)];
        // All three peer seats are torn down, named or not; only named seats are told to show
        // their portrait.
        tearDownSeat(s, fx);
        if (!player.empty())
            fx.then(vs::SeatShows{s, true});
        for (size_t k = 0; k < slots.size(); ++k)
            if (!player.empty() && slots[k].user == player)
                fx.then(vs::CloseSlot{static_cast<int>(k) + 1});
    }
    m_sendCounts = {};
    // m_ownRunning is cleared below, so the next roundStarted restarts capture through
    // ownInformationArrived.
    if (m_ownRunning) {
        stopOwn(fx);
        fx.then(vs::SeatShows{0, true});
    }
    // A new peer is sent the last own frame first: not one from the round before.
    m_frames[0].clear();
    fx.then(vs::Logout{});
    m_peersOpened = true;  // no peers before the next login
    m_loggedIn = false;
    m_ownRunning = false;
    return fx;
}

VideoEffects VideoModel::seatRemoved(int seat, const std::string& player, const VideoSlots& slots) {
    VideoEffects fx;
    if (!on() || seat < 1 || seat > 3)
        return fx;
    // The seat is torn down even when no slot matches the player.
    tearDownSeat(seat, fx);
    fx.then(vs::SeatShows{seat, true});
    for (size_t k = 0; k < slots.size() && k < static_cast<size_t>(kVideoPeerSlots); ++k) {
        if (!player.empty() && slots[k].user == player) {
            fx.then(vs::CloseSlot{static_cast<int>(k) + 1});
            // A new peer on this slot then starts again with the first frames.
            m_sendCounts[k + 1] = 0;
        }
    }
    return fx;
}

VideoEffects VideoModel::leaving() {
    VideoEffects fx;
    if (on()) {
        if (m_ownRunning)
            stopOwn(fx);
        for (int s = 1; s <= 3; ++s) {
            tearDownSeat(s, fx);
            fx.then(vs::CloseSlot{s});
        }
        m_sendCounts = {};
        m_frames[0].clear();
        fx.then(vs::Logout{});
        m_loggedIn = false;
        m_roundOpen = false;
    }
    m_ownRunning = false;
    return fx;
}

VideoEffects VideoModel::closing() {
    VideoEffects fx;
    if (!on())
        return fx;
    // Logout comes before the capture is stopped and closed; tiles and slots are not torn down
    // here.
    fx.then(vs::Logout{});
    if (m_ownRunning) {
        fx.then(vs::StopCapture{});
        fx.then(vs::CloseCapture{});
    }
    for (int s = 0; s <= 3; ++s) {
        if (m_enlarged[static_cast<size_t>(s)]) {
            m_enlarged[static_cast<size_t>(s)] = false;
            fx.then(vs::EnlargedClosed{s});
        }
    }
    m_ownRunning = false;
    return fx;
}

VideoEffects VideoModel::switchedOff(const VideoSlots& slots) {
    // Called with the switch still on, so the teardown is the one of a round's end.
    VideoEffects fx = roundEnded(slots);
    // When roundEnded acts, it always adds a Logout step, so an empty list means no round was
    // open.
    if (fx.steps.empty() && on()) {
        // Between rounds nothing is open but the enlarged windows.
        for (int s = 0; s <= 3; ++s)
            if (m_enlarged[static_cast<size_t>(s)]) {
                m_enlarged[static_cast<size_t>(s)] = false;
                fx.then(vs::EnlargedClosed{s});
            }
    }
    return fx;
}

VideoEffects VideoModel::command(int seat, int image, const PhotoTime& now) {
    VideoEffects fx;
    if (!on() || seat < 0 || seat > 3)
        return fx;
    const size_t i = static_cast<size_t>(seat);
    switch (image) {
    case kVideoAlbumOrHide:
        if (seat == 0) {
            fx.then(vs::OpenAlbum{});
        } else {
            // A hidden peer seat keeps receiving and storing frames, but dataReceived does not
            // show them until reopen clears m_closed.
            m_closed[i] = true;
            VideoTile& t = m_tiles[i];
            t.view = t.strip = t.frame = false;
            t.portrait = true;
            t.reopen = true;
            fx.then(vs::TileChanged{seat});
            fx.then(vs::SeatShows{seat, true});
        }
        break;
    case kVideoEnlarge:
        m_enlarged[i] = true;
        fx.then(vs::EnlargedOpened{seat});
        break;
    case kVideoPhoto:
        // A photo is taken only of a seat with a stored frame; otherwise no step and no chat line
        // are produced.
        if (!m_frames[i].empty()) {
            fx.then(vs::SavePhoto{seat, photoFileName(now)});
            fx.then(vs::ChatLine{std::string(kPhotoTakenLine)});
        }
        break;
    case kVideoSwitch:
        // Capture is stopped while m_ownRunning stays true, so reopen can start it again with
        // StartCapture{false}.
        if (seat == 0 && m_ownRunning) {
            fx.then(vs::StopCapture{});
            VideoTile& own = m_tiles[0];
            own.view = own.strip = false;
            own.portrait = own.portraitEnabled = true;
            own.reopen = true;
            fx.then(vs::HintHidden{});
            fx.then(vs::TileChanged{0});
            fx.then(vs::SeatShows{0, true});
        }
        break;
    default:
        break;
    }
    return fx;
}

VideoEffects VideoModel::reopen(int seat) {
    VideoEffects fx;
    if (!on() || seat < 0 || seat > 3)
        return fx;
    if (seat == 0) {
        // The own view reopens only while capture counts as running; after roundEnded or leaving,
        // it waits for the next round.
        if (!m_ownRunning)
            return fx;
        fx.then(vs::StartCapture{false});
        VideoTile& own = m_tiles[0];
        own.view = own.strip = true;
        own.portrait = own.portraitEnabled = false;
        own.reopen = false;
        fx.then(vs::TileChanged{0});
        fx.then(vs::SeatShows{0, false});
        return fx;
    }
    m_closed[static_cast<size_t>(seat)] = false;
    showSeat(seat, fx);
    return fx;
}

// This records a window the user closed; it works even while the switch is off and produces no
// steps.
VideoEffects VideoModel::enlargedClosed(int seat) {
    VideoEffects fx;
    if (seat >= 0 && seat <= 3)
        m_enlarged[static_cast<size_t>(seat)] = false;
    return fx;
}

}  // namespace vexal
