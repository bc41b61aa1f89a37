// vexal: the table client, started by the lobby with the launch string.
#include "app/demo.h"
#include "app/mainloop.h"
#include "app/props.h"
#include "app/propscript.h"
#include "app/replay.h"
#include "app/startup.h"
#include "media/resources.h"
#include "media/sound.h"
#include "platform/singleinstance.h"
#include "platform/windowbus.h"
#include "table/mainform.h"
#include "table/sessionview.h"
#include "app/video.h"
#include "app/wiring.h"
#include "table/round.h"
#include "table/tablesound.h"
#include "table/videoview.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

int main(int argc, char** argv) {
    // The felt is the largest picture and the first paint needs it: the other core decodes it
    // while the application connects to the display and the table is built.
    vexal::prefetchGifPicture(vexal::picture::kTableBackground);
    QApplication app(argc, argv);
    const QString programDir = QCoreApplication::applicationDirPath();
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();

    vexal::SessionState state;
    vexal::MainForm form(state);
    vexal::SystemClock clock;
    vexal::MainLoop loop(state, form, vexal::WindowBus(vexal::busFolder()), clock);
    vexal::SingleInstance instance(vexal::runtimeFolder());

    // The audio library would otherwise take SIGTERM and SIGINT for itself, and the lobby or a
    // terminal could no longer end the table.
    qputenv("SDL_NO_SIGNAL_HANDLERS", "1");
    vexal::Sound sound(programDir.toStdString());
    vexal::RoundView* round = vexal::installRound(loop, form, state, &sound);
    vexal::installDemo(loop, form, *round);
    vexal::installSessionReplays(loop, form, state);
    vexal::TableSound* tableSound = vexal::installTableSound(loop, form, state, sound);
    vexal::installChat(loop, form, &sound, programDir.toStdString());
    vexal::installRules(loop, form, state);
    vexal::TableProps* props = vexal::installProps(loop, form, state, programDir.toStdString());
    vexal::installPropScript(loop, form, *props);

    vexal::TableVideo* video = nullptr;
    form.onClose = [&] {
        loop.removeMessageHook();
        props->tableClosing();
        sound.StopEffect();
        if (video)
            video->close();
        vexal::closeTableWindows(form);
    };

    const vexal::VideoSource videoSource = vexal::chosenVideoSource();
    vexal::StartupEnvironment env{args.join(QLatin1Char(' ')), programDir, nullptr, &sound,
                                  [videoSource] { return vexal::videoSourceThere(videoSource); }};
    if (!vexal::startUp(loop, form, state, instance, env))
        return 0;
    // The own video's frames are made for the account and the table's size that start-up settled.
    video = vexal::installVideo(loop, form, state, round, tableSound, videoSource, programDir);
    // The plug-in hears when a seat's video takes the portrait's place, and the pointer over another
    // seat's video asks for its view as over that seat's portrait.
    video->seatShows = [props](int seat, bool portrait) { props->seatVideo(seat, portrait); };
    for (int seat = 1; seat < 4; ++seat)
        props->watchSeatView(seat, video->view().view(seat));

    // VEXAL_SCREENSHOT=path grabs the table window after VEXAL_SCREENSHOT_DELAY seconds (6).
    const QString shot = qEnvironmentVariable("VEXAL_SCREENSHOT");
    if (!shot.isEmpty()) {
        bool ok = false;
        int delay = qEnvironmentVariableIntValue("VEXAL_SCREENSHOT_DELAY", &ok);
        if (!ok)
            delay = 6;
        QTimer::singleShot(delay * 1000, &form, [&form, shot] {
            form.grab().save(shot);
            fprintf(stderr, "screenshot: %s\n", qPrintable(shot));
        });
    }
    return app.exec();
}
