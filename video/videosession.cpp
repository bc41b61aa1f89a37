/*
 * Puts VideoModel to work: each transport or capture event becomes a model call whose VideoEffects
 * are carried out step by step, transport and capture steps here and the rest through onTableStep.
 * The session registers itself as the sink of both on construction and unregisters on destruction,
 * so neither raises events into a destroyed session. Steps can feed back: a started capture asks
 * the model again and its answer is applied at once, before the remaining steps.
 */
#include "video/videosession.h"

#include "core/overloaded.h"

namespace vexal::video {

// The model speaks the component's numbers without seeing its header.
static_assert(kVideoServerPort == kVideoPort && kVideoPeerSlots == kPeerSlots);
static_assert(kVideoLoggedIn == kTransportLoggedIn && kVideoSlotConnected == kSlotConnected &&
              kVideoSlotEstablished == kSlotEstablished);

VideoSession::VideoSession(VideoModel& model, VideoTransport& transport, CaptureSource* capture)
    : m_model(model), m_transport(transport), m_capture(capture) {
    m_transport.setEvents(this);
    if (m_capture)
        m_capture->setEvents(this);
}

VideoSession::~VideoSession() {
    m_transport.setEvents(nullptr);
    if (m_capture)
        m_capture->setEvents(nullptr);
}

VideoSlots VideoSession::slotStates() const {
    // Element k-1 describes slot k, in slot order.
    VideoSlots out;
    const int count = m_transport.slotCount();
    for (int k = 1; k <= count; ++k)
        out.push_back({m_transport.slotUser(k), m_transport.slotState(k)});
    return out;
}

void VideoSession::apply(const VideoEffects& fx) {
    // Steps run in the model's order; one may apply nested effects before the next one runs.
    for (const VideoStep& step : fx.steps)
        carryOut(step);
}

void VideoSession::carryOut(const VideoStep& step) {
    namespace vs = videostep;
    std::visit(Overloaded{
                   [&](const vs::Configure& c) {
                       m_transport.setServer(c.host, c.port);
                       m_transport.setSlotCount(c.slotCount);
                   },
                   [&](const vs::Login& l) { m_transport.login(l.account); },
                   [&](const vs::Logout&) { m_transport.logout(); },
                   [&](const vs::ConnectSlot& c) { m_transport.connectSlot(c.slot, c.user); },
                   [&](const vs::CloseSlot& c) { m_transport.closeSlot(c.slot); },
                   [&](const vs::SendSetUp& s) {
                       // Without a capture, empty format and property are sent; the transport
                       // itself skips slots that are not yet connected.
                       m_transport.sendFormat(s.slot, m_capture ? m_capture->format() : Bytes{});
                       m_transport.sendProperty(s.slot, m_capture ? m_capture->property() : Bytes{});
                       // An empty last frame is not sent, so a peer set up before any capture gets
                       // only format and property.
                       if (!s.lastFrame.empty())
                           m_transport.sendFrame(s.slot, s.lastFrame);
                   },
                   [&](const vs::SendFrame& s) { m_transport.sendFrame(s.slot, s.frame); },
                   [&](const vs::OpenCapture&) {
                       if (m_capture)
                           m_capture->open();
                   },
                   [&](const vs::SetCaptureOptions&) {
                       if (m_capture)
                           m_capture->setOptions(true, true, false, 2);
                   },
                   [&](const vs::StartCapture& s) {
                       // A true result from start() counts as failure, and so does a missing
                       // capture.
                       const bool failed = !m_capture || m_capture->start();
                       if (s.reportBack)
                           apply(m_model.captureStarted(failed));
                   },
                   [&](const vs::StopCapture&) {
                       if (m_capture)
                           m_capture->stop();
                   },
                   [&](const vs::CloseCapture&) {
                       if (m_capture)
                           m_capture->close();
                   },
                   [&](const auto& tableStep) {
                       if (onTableStep)
                           onTableStep(tableStep);
                   },
               },
               step);
}

// The model gets a fresh snapshot of every slot alongside the new transport state.
void VideoSession::transportStateChanged(int state) { apply(m_model.transportStateChanged(state, slotStates())); }

void VideoSession::slotStateChanged(int slot, int state) { apply(m_model.slotStateChanged(slot, state)); }

void VideoSession::dataReceived(int slot, const Bytes& data) {
    apply(m_model.dataReceived(slot, data, slotStates()));
}

void VideoSession::frameCaptured(const Bytes& frame) {
    // The capture view sees the frame before the model's steps send it to the peers.
    if (onCaptured)
        onCaptured(frame);
    apply(m_model.frameCaptured(frame, slotStates()));
}

}  // namespace vexal::video
