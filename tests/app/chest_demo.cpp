// chest_demo: a treasure-chest round on a table window with no server behind it, to look at.
//   chest_demo own|others|timeout [SHOT-PREFIX]
// "own": the player won a chest and clicks one (by hand, or xdotool); "timeout": the same, left to
// the countdown's chance pick; "others": two other seats won and their chests open by themselves.
// The countdown runs once a second as the main timer runs it. With a prefix, the window is saved
// as PREFIX-start.png, PREFIX-reveal.png (mid count-up) and PREFIX-end.png (after the flight), and
// the program ends after the round.
#include <QApplication>
#include <QBuffer>
#include <QMouseEvent>
#include <QTimer>

#include <cstdio>

#include "app/chests.h"
#include "table/chestview.h"
#include "table/mainform.h"

namespace {

std::string pngOf(const QPixmap& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes.toStdString();
}

vexal::props::ChestLayout demoLayout() {
    vexal::props::ChestLayout l;
    for (int i = 0; i < 15; ++i)
        l.chestPositions.push_back(300 + 90 * (i % 5));
    for (int i = 0; i < 15; ++i)
        l.chestPositions.push_back(200 + 90 * (i / 5));
    l.revealCentre = {512, 330};
    l.seatDestinations = {480, 120, 480, 840, 560, 300, 90, 300};
    l.labelAnchor = {512, 110};
    l.tickMillis = 120;
    l.steps = 12;
    l.closedChest = {pngOf(vexal::ChestView::plainChest({64, 56}, false)), 64, 56};
    l.openedChest = {pngOf(vexal::ChestView::plainChest({80, 70}, true)), 80, 70};
    return l;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString(argv[1]) : QString("own");
    const QString prefix = argc > 2 ? QString(argv[2]) : QString();

    vexal::SessionState state;
    vexal::MainForm form(state);
    vexal::ChestTable table(form);
    QTimer countdown;
    countdown.setInterval(1000);
    QObject::connect(&countdown, &QTimer::timeout, [&] { table.countdownTick(); });
    const auto save = [&](const char* what) {
        if (!prefix.isEmpty())
            form.grab().save(prefix + "-" + what + ".png");
    };

    table.onCountdown = [&](bool on) { on ? countdown.start() : countdown.stop(); };
    table.onShowGif = [&](bool on) {
        std::printf("animation %s\n", on ? "on" : "off");
        if (on)
            QTimer::singleShot(700, &form, [&] { save("reveal"); });
    };
    table.onChatLine = [](const std::string& line) { std::printf("chat: %s\n", line.c_str()); };
    table.onStrip = [&](const std::string& text) { form.pushSysmsg(QString::fromStdString(text)); };
    table.onSettle = [&] {
        std::printf("settled\n");
        save("end");
        if (!prefix.isEmpty())
            QTimer::singleShot(300, &app, &QApplication::quit);
    };
    std::fflush(stdout);

    form.setWindowTitle("chest demo");
    form.show();
    table.setLayout(demoLayout());

    vexal::props::ScoreInfo info;
    if (mode == "others") {
        info.results[1] = {"下家阿明", ""};
        info.propBonus[1] = 1200;
        info.results[3] = {"上家Lily", "获得鲜花一束"};
        info.propBonus[3] = 350;
    } else {
        info.results[0] = {"我", "|宝箱里还有记牌器一个"};
        info.propBonus[0] = 2000;
        info.results[2] = {"对家老王", ""};
        info.propBonus[2] = 600;
    }
    QTimer::singleShot(500, &form, [&] {
        table.start(info, 2);
        QTimer::singleShot(300, &form, [&] { save("start"); });
        if (mode == "own" && !prefix.isEmpty()) {
            // Saved runs click chest 3 themselves, as the player would.
            QTimer::singleShot(1500, &form, [&] {
                if (QLabel* chest = table.view().chest(3))
                    QMetaObject::invokeMethod(chest, [chest] {
                        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), chest->mapToGlobal(QPointF(10, 10)),
                                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                        QApplication::sendEvent(chest, &press);
                    });
            });
        }
    });
    return app.exec();
}
