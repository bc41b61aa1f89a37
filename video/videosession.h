// `VideoSession`: the video model put to work. It hears the transport's and the capture's events,
// asks the model what follows, and carries the steps out in order: the peer transport's and the
// capture source's calls itself, everything the rest of the table does (the views, the two-line
// strip, the prop plug-in, the main timer, photos and the album) through `onTableStep`.
#pragma once

#include <functional>

#include "model/videomodel.h"
#include "video/component.h"

namespace vexal::video {

class VideoSession : public VideoEvents {
public:
    // `capture` may be null: a table without a camera or a pattern still shows the peers' video.
    VideoSession(VideoModel& model, VideoTransport& transport, CaptureSource* capture);
    ~VideoSession();
    VideoSession(const VideoSession&) = delete;
    VideoSession& operator=(const VideoSession&) = delete;

    // Every step that is not the transport's or the capture's.
    std::function<void(const VideoStep&)> onTableStep;
    // Every captured frame, for the capture view that shows the own camera.
    std::function<void(const Bytes&)> onCaptured;

    // Carries out a decision of the model.
    void apply(const VideoEffects& fx);
    // What the transport says of its slots now.
    VideoSlots slotStates() const;

    // VideoEvents
    void transportStateChanged(int state) override;
    void slotStateChanged(int slot, int state) override;
    void dataReceived(int slot, const Bytes& data) override;
    void frameCaptured(const Bytes& frame) override;

private:
    void carryOut(const VideoStep& step);

    VideoModel& m_model;
    VideoTransport& m_transport;
    CaptureSource* m_capture;
};

}  // namespace vexal::video
