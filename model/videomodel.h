// `VideoModel`: the table's video chat as plain state and the decisions taken on it. The players
// see each other in small views over their portraits: at each round start the table logs in to the
// video server, opens one peer connection per other seated player, streams the own camera's frames
// to them, shows what they send in the right seat's view, and tears it all down at the round's end.
//
// The model touches neither the transport nor a widget. It takes what happened (a round started, a
// transport event, a command clicked) and answers with `VideoEffects`, the steps to take in order:
// calls on the peer transport and the capture source, which the video session carries out, and
// changes the table's video views draw from the model's tiles.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/session.h"

namespace vexal {

using VideoBytes = std::vector<uint8_t>;

// The numbers the video server and its peer slots speak in.
inline constexpr int kVideoServerPort = 8888;
inline constexpr int kVideoPeerSlots = 3;
inline constexpr int kVideoLoggedIn = 2;        // the transport's state once logged in
inline constexpr int kVideoSlotReady = 14;      // from here a peer is sent the format and a picture
inline constexpr int kVideoSlotConnected = 10;  // below 1 a slot is free
inline constexpr int kVideoSlotEstablished = 15;
// A peer still setting up gets the first few frames, then one frame in every so many: each frame
// decodes alone, so the skipped ones cost the peer only smoothness.
inline constexpr int kVideoFirstFrames = 3;
inline constexpr int kVideoSkippedFrames = 20;

inline constexpr std::string_view kNoVideoDeviceLine = "您没有视频设备或您的视频源正在使用。";
inline constexpr std::string_view kPhotoTakenLine = "照相成功,照片保存在本机相册中。";

// What the transport says of one slot (slot k is entry k - 1).
struct VideoSlot {
    std::string user;
    int state = 0;
};
using VideoSlots = std::vector<VideoSlot>;

// The images of a seat's command strip, by place; the other seats' fourth image does nothing.
enum VideoCommand { kVideoAlbumOrHide = 0, kVideoEnlarge = 1, kVideoPhoto = 2, kVideoSwitch = 3 };

// What a seat's video corner shows. The own seat's view is the capture view; only the other seats
// have a frame picture around theirs.
struct VideoTile {
    bool view = false;
    bool strip = false;   // the command strip under the view
    bool frame = false;
    bool reopen = false;  // the picture that opens a hidden video again
    bool portrait = true;
    bool portraitEnabled = true;
};

namespace videostep {
// The peer transport.
struct Configure { std::string host; int port = 0; int slotCount = 0; };
struct Login { std::string account; };
struct Logout {};
struct ConnectSlot { int slot = 0; std::string user; };
struct CloseSlot { int slot = 0; };
// A new peer: the capture format, the second capture property, then the last frame if there is one.
struct SendSetUp { int slot = 0; VideoBytes lastFrame; };
struct SendFrame { int slot = 0; VideoBytes frame; };
// The own capture. A start that follows the own user information reports back whether it failed
// (`VideoModel::captureStarted`).
struct OpenCapture {};
struct SetCaptureOptions {};
struct StartCapture { bool reportBack = false; };
struct StopCapture {};
struct CloseCapture {};
// What the video views draw.
struct TileChanged { int seat = 0; };     // drawn from `tile(seat)`
struct FrameShown { int seat = 0; };      // the seat's last frame in its view
struct RedrawSoon { int seat = 0; };      // the view redrawn from the last frame in a moment
struct PointsTakenMoved { int seat = 0; };
struct EnlargedOpened { int seat = 0; };  // its last frame follows a moment later
struct EnlargedFrame { int seat = 0; };
struct EnlargedClosed { int seat = 0; };
struct HintHidden {};
// The rest of the table.
struct ChatLine { std::string text; };    // into the two-line strip
struct SeatShows { int seat = 0; bool portrait = false; };  // the prop plug-in hears of it
struct OwnRefreshRequested {};            // the main timer refreshes the own display a few ticks on
struct SavePhoto { int seat = 0; std::string fileName; };  // the seat's last frame under "photo/"
struct OpenAlbum {};
}  // namespace videostep

using VideoStep =
    std::variant<videostep::Configure, videostep::Login, videostep::Logout, videostep::ConnectSlot,
                 videostep::CloseSlot, videostep::SendSetUp, videostep::SendFrame, videostep::OpenCapture,
                 videostep::SetCaptureOptions, videostep::StartCapture, videostep::StopCapture,
                 videostep::CloseCapture, videostep::TileChanged, videostep::FrameShown, videostep::RedrawSoon,
                 videostep::PointsTakenMoved, videostep::EnlargedOpened, videostep::EnlargedFrame,
                 videostep::EnlargedClosed, videostep::HintHidden, videostep::ChatLine, videostep::SeatShows,
                 videostep::OwnRefreshRequested, videostep::SavePhoto, videostep::OpenAlbum>;

struct VideoEffects {
    std::vector<VideoStep> steps;
    template <typename Step>
    void then(Step s) { steps.emplace_back(std::move(s)); }
    void append(const VideoEffects& other) { steps.insert(steps.end(), other.steps.begin(), other.steps.end()); }
};

// Local time for a photo's name: year, month, day, hour, minute, second.
using PhotoTime = std::array<int, 6>;

// "photo/" + the name: the date and time in plain numbers without leading zeros, then ".bmp".
std::string photoFileName(const PhotoTime& t);

class VideoModel {
public:
    // Reads the seats' names, the own account, the server host and the video switch from the
    // session; nothing happens while the switch is off.
    explicit VideoModel(const SessionState& session);

    bool on() const { return m_session.videoEnabled; }

    // The round starts: log in to the video server, then refresh the own display. The own video,
    // stopped by the last round's end, starts again here once the own information has been seen:
    // the server does not describe the own seat again between rounds.
    VideoEffects roundStarted();
    // The own seat's user information is complete: start the own video unless it runs.
    VideoEffects ownInformationArrived();
    // The capture's answer to the own video start.
    VideoEffects captureStarted(bool failed);
    // The main timer's refresh of the own display, requested when the own video started.
    VideoEffects refreshOwnDisplay();

    // The transport's and the capture's events; `peers` is what the transport says of its slots.
    VideoEffects transportStateChanged(int state, const VideoSlots& peers);
    VideoEffects slotStateChanged(int slot, int state);
    VideoEffects frameCaptured(const VideoBytes& frame, const VideoSlots& peers);
    VideoEffects dataReceived(int slot, const VideoBytes& data, const VideoSlots& peers);

    // The round's end (its first settlement record), a seat's player gone, leaving, closing.
    VideoEffects roundEnded(const VideoSlots& peers);
    VideoEffects seatRemoved(int seat, const std::string& player, const VideoSlots& peers);
    VideoEffects leaving();
    VideoEffects closing();
    // The settings switch turned video off: everything stops as on leaving, the seats stay.
    VideoEffects switchedOff(const VideoSlots& peers);

    // The player's clicks: image `image` (`VideoCommand`) of seat `seat`'s strip, the re-open
    // picture, and the close of an enlarged window.
    VideoEffects command(int seat, int image, const PhotoTime& now);
    VideoEffects reopen(int seat);
    VideoEffects enlargedClosed(int seat);

    const VideoTile& tile(int seat) const { return m_tiles.at(static_cast<size_t>(seat)); }
    // The own seat's last captured frame, another seat's last received one.
    const VideoBytes& lastFrame(int seat) const { return m_frames.at(static_cast<size_t>(seat)); }
    bool enlargedOpen(int seat) const { return m_enlarged.at(static_cast<size_t>(seat)); }
    bool ownRunning() const { return m_ownRunning; }
    bool loggedIn() const { return m_loggedIn; }
    bool peersOpened() const { return m_peersOpened; }
    bool closedByUser(int seat) const { return m_closed.at(static_cast<size_t>(seat)); }

private:
    void showSeat(int seat, VideoEffects& fx);
    void tearDownSeat(int seat, VideoEffects& fx);
    void stopOwn(VideoEffects& fx);
    bool sendsNow(int slot, int state);

    const SessionState& m_session;
    std::array<VideoTile, 4> m_tiles{};
    std::array<VideoBytes, 4> m_frames{};
    std::array<bool, 4> m_closed{};
    std::array<bool, 4> m_shown{};
    std::array<bool, 4> m_enlarged{};
    std::array<int, kVideoPeerSlots + 1> m_sendCounts{};  // by slot
    bool m_ownRunning = false;
    bool m_loggedIn = false;
    bool m_peersOpened = false;
    bool m_roundOpen = false;
    bool m_noDeviceSaid = false;
    bool m_ownInformation = false;
};

}  // namespace vexal
