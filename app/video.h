// The video chat at the table, put together: the video model over the session, the relay
// transport, the own source (the camera, or the test pattern with VEXAL_VIDEO=pattern), the
// session that carries the model's steps out, and the views over the portraits; wired to the
// main loop's video steps, the main timer's refresh, the settings' switch and the table's close.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "model/effects.h"
#include "model/videomodel.h"

namespace vexal {

class MainForm;
class MainLoop;
class RoundView;
class TableSound;
class VideoView;
struct SessionState;

namespace video {
class CaptureSource;
class RelayTransport;
class VideoSession;
}  // namespace video

// Which source the own video has: VEXAL_VIDEO=pattern chooses the test pattern, VEXAL_VIDEO=none
// none at all, anything else the first camera when there is one.
enum class VideoSource { None, Camera, Pattern };
VideoSource chosenVideoSource();
// Whether the table has a source that can give pictures; asks the system for cameras.
bool videoSourceThere(VideoSource source);

class TableVideo : public QObject {
    Q_OBJECT
public:
    TableVideo(MainLoop& loop, MainForm& form, SessionState& session, VideoSource source, const QString& programDir);
    ~TableVideo() override;

    VideoModel& model() { return m_model; }
    VideoView& view() { return *m_view; }
    video::VideoSession& session() { return *m_session; }

    // The table window closes: the transport logs out, the capture stops, the windows go.
    void close();
    // The settings' switch: off ends every video step at once, on takes effect with the next round.
    void setSwitch(bool on);

    // The prop plug-in hears of every change of a seat's video: the portrait shown again (true) or
    // the video shown (false).
    std::function<void(int seat, bool portrait)> seatShows;

    // The session's video steps (the round, the own information, a seat gone, leaving).
    void onSessionStep(const step::Video& step);

private:
    void onTableStep(const VideoStep& step);
    PhotoTime now() const;

    MainLoop& m_loop;
    MainForm& m_form;
    SessionState& m_state;
    QString m_programDir;
    VideoModel m_model;
    std::unique_ptr<video::RelayTransport> m_transport;
    std::unique_ptr<video::CaptureSource> m_capture;
    std::unique_ptr<video::VideoSession> m_session;
    VideoView* m_view = nullptr;
};

// Builds the table's video and wires it: the main loop's video steps and refresh, the round's
// points-taken display, the settings' switch. Call once the start-up has read the launch string.
TableVideo* installVideo(MainLoop& loop, MainForm& form, SessionState& session, RoundView* round,
                         TableSound* sound, VideoSource source, const QString& programDir);

}  // namespace vexal
