/*
 * Builds the table's video chat from a model, a relay transport, an optional capture source, a
 * session and a view, and routes events between them. Main-loop session steps enter through
 * onSessionStep, and view commands enter through the lambdas set in the constructor. Each becomes
 * a model call whose result is handed to the session's apply. The session reports table steps back
 * through onTableStep, which pushes chat lines, traces, saves photos, opens the album or draws on
 * the view. installVideo hooks one TableVideo, parented to the loop as a QObject, into the loop,
 * the round view and the sound's switch.
 */
#include "app/video.h"

#include <QDateTime>

#include "app/mainloop.h"
#include "core/overloaded.h"
#include "core/videosetting.h"
#include "net/videowire.h"
#include "platform/trace.h"
#include "table/mainform.h"
#include "table/round.h"
#include "table/tablesound.h"
#include "table/videoview.h"
#include "video/capture.h"
#include "video/photo.h"
#include "video/relaytransport.h"
#include "video/videosession.h"

namespace vexal {

VideoSource chosenVideoSource() {
    // Only the exact values "pattern" and "none" are checked, so an unset variable or any other
    // value, including another case such as "Pattern", selects the camera.
    const QString chosen = qEnvironmentVariable("VEXAL_VIDEO");
    if (chosen == QStringLiteral("pattern"))
        return VideoSource::Pattern;
    if (chosen == QStringLiteral("none"))
        return VideoSource::None;
    return VideoSource::Camera;
}

bool videoSourceThere(VideoSource source) {
    // A pattern always counts as present and a camera only when the capture layer finds a device;
    // None falls to the default and never counts.
    switch (source) {
    case VideoSource::Pattern:
        return true;
    case VideoSource::Camera:
        return video::CameraSource::deviceThere();
    default:
        return false;
    }
}

TableVideo::TableVideo(MainLoop& loop, MainForm& form, SessionState& session, VideoSource source,
                       const QString& programDir)
    : QObject(&loop),
      m_loop(loop),
      m_form(form),
      m_state(session),
      m_programDir(programDir),
      m_model(session),
      m_transport(std::make_unique<video::RelayTransport>()) {
    // The view is made before the capture source because the source's frame size is read from the
    // view's own rectangle at seat 0.
    m_view = new VideoView(m_model, form);
    // Frames are made at the size of the own view over the portrait.
    const QSize size = m_view->viewRect(0).size();
    if (source == VideoSource::Pattern)
        m_capture = std::make_unique<video::PatternSource>(QString::fromStdString(session.launch.account), size);
    else if (source == VideoSource::Camera)
        m_capture = std::make_unique<video::CameraSource>(size);
    // With VideoSource::None neither branch above runs, so m_capture stays empty and the session
    // receives a null source pointer.
    m_session = std::make_unique<video::VideoSession>(m_model, *m_transport, m_capture.get());
    m_session->onTableStep = [this](const VideoStep& step) { onTableStep(step); };
    m_session->onCaptured = [this](const video::Bytes& frame) { m_view->showCaptured(frame); };

    // View commands carry the current local time from now(); like every model call here, the
    // model's answer takes effect only through the session's apply.
    m_view->onCommand = [this](int seat, int image) { m_session->apply(m_model.command(seat, image, now())); };
    m_view->onReopen = [this](int seat) { m_session->apply(m_model.reopen(seat)); };
    m_view->onEnlargedClosed = [this](int seat) { m_session->apply(m_model.enlargedClosed(seat)); };
}

TableVideo::~TableVideo() = default;

PhotoTime TableVideo::now() const {
    // Splits local time into calendar fields; 14:05:09 becomes hour 14, minute 5, second 9.
    const QDateTime t = QDateTime::currentDateTime();
    return {t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(), t.time().second()};
}

void TableVideo::onSessionStep(const step::Video& v) {
    // Each session step maps to exactly one model call. RoundEnd and SeatRemoved also pass the
    // session's slot states as they stand at that moment.
    switch (v.kind) {
    case step::Video::RoundStart: {
        // The relay knows the player by the game session's token.
        const Transport& game = m_loop.transport();
        // The relay credential is set from the game transport's token before roundStarted's result
        // is applied, so it holds the current session's token for that round.
        m_transport->setCredential(videowire::sessionCredential(game.token.high, game.token.low));
        m_session->apply(m_model.roundStarted());
        break;
    }
    case step::Video::RoundEnd:
        m_session->apply(m_model.roundEnded(m_session->slotStates()));
        break;
    case step::Video::OwnInformation:
        m_session->apply(m_model.ownInformationArrived());
        break;
    case step::Video::SeatRemoved:
        m_session->apply(m_model.seatRemoved(v.seat, v.player, m_session->slotStates()));
        break;
    case step::Video::Leave:
        m_session->apply(m_model.leaving());
        break;
    }
}

void TableVideo::onTableStep(const VideoStep& step) {
    namespace vs = videostep;
    // The final generic lambda catches every alternative not named before it and hands it to the
    // view's draw, so a step type with no case of its own is drawn.
    std::visit(Overloaded{
                   [&](const vs::ChatLine& line) {
                       trace("video", QString::fromStdString(line.text));
                       m_form.pushSysmsg(QString::fromStdString(line.text));
                   },
                   [&](const vs::SeatShows& s) {
                       trace("video", QStringLiteral("seat %1 (%2) shows its %3")
                                          .arg(s.seat)
                                          .arg(QString::fromStdString(m_state.shownNames[static_cast<size_t>(s.seat)]),
                                               s.portrait ? QStringLiteral("portrait") : QStringLiteral("video")));
                       // The prop plug-in's hook is optional; while unset the change is only
                       // traced.
                       if (seatShows)
                           seatShows(s.seat, s.portrait);
                   },
                   [&](const vs::OwnRefreshRequested&) { m_loop.scheduler().requestVideoRefresh(); },
                   [&](const vs::SavePhoto& p) {
                       const QString name = QString::fromStdString(p.fileName);
                       // The photo is the model's last frame for that seat, written under the
                       // program folder; a failed save is only traced.
                       const bool saved = video::savePhoto(m_model.lastFrame(p.seat), m_programDir, name);
                       trace("video", QStringLiteral("photo of seat %1: %2 %3")
                                          .arg(p.seat)
                                          .arg(name, saved ? QStringLiteral("saved") : QStringLiteral("not saved")));
                   },
                   [&](const vs::OpenAlbum&) { video::openAlbum(m_programDir); },
                   [&](const auto& drawn) { m_view->draw(drawn); },
               },
               step);
}

void TableVideo::close() { m_session->apply(m_model.closing()); }

void TableVideo::setSwitch(bool on) {
    // An unchanged value returns early, so neither the model nor the file is touched.
    if (on == m_state.videoEnabled)
        return;
    // Switching off first ends the model's video steps with the current slot states; switching on
    // only changes the flag and the file.
    if (!on)
        m_session->apply(m_model.switchedOff(m_session->slotStates()));
    m_state.videoEnabled = on;
    writeVideoSetting(m_programDir.toStdString(), on);
}

TableVideo* installVideo(MainLoop& loop, MainForm& form, SessionState& session, RoundView* round,
                         TableSound* sound, VideoSource source, const QString& programDir) {
    // The loop's hooks capture this raw pointer; the round and sound hooks are wired only when
    // those objects are given.
    auto* video = new TableVideo(loop, form, session, source, programDir);
    loop.videoStep = [video](const step::Video& v) { video->onSessionStep(v); };
    loop.videoRefresh = [video] { video->session().apply(video->model().refreshOwnDisplay()); };
    if (round)
        video->view().movePointsTaken = [round](int seat) { round->movePointsTaken(seat); };
    if (sound)
        sound->setVideoOn = [video](bool on) { video->setSwitch(on); };
    return video;
}

}  // namespace vexal
