// The video corners on the offscreen platform: where a seat's view, frame and strip lie over its
// portrait as the model's tiles say, the strips' hover pictures and hint, their clicks, and the
// enlarged window that gets its first picture a moment after it opens.
#include "table/videoview.h"

#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "table/mainform.h"
#include "video/capture.h"

namespace vexal {
namespace {

// The members depend on one another in declaration order: form and model take the session, and
// view takes model and form, so they must stay in this order.
struct Corners {
    SessionState session;
    MainForm form{session};
    VideoModel model{session};
    VideoView view{model, form};
    VideoSlots peers{{"cid", 15}, {"bob", 15}, {"ann", 15}};
    VideoBytes picture = video::encodeJpeg(
        video::PatternSource::draw(QStringLiteral("bob"), QSize(64, 57), 0, QStringLiteral("10:00:00")));

    // Video is turned on and the four shown names set before the form is sized. Starting a round
    // and a logged-in transport then gives the view its tiles.
    Corners() {
        session.videoEnabled = true;
        session.launch.account = "me";
        session.shownNames = {"me", "ann", "bob", "cid"};
        form.sizeForScreen(QSize(1280, 1024));
        form.show();
        run(model.roundStarted());
        run(model.transportStateChanged(kVideoLoggedIn, VideoSlots(3)));
    }
    // Applies each step of the model's effects to the view, in order.
    void run(const VideoEffects& fx) {
        for (const VideoStep& s : fx.steps)
            view.draw(s);
    }
    void hover(QWidget* w) {
        // Sends an enter event at (1, 1) inside the widget, the same as the mouse arriving over
        // it.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
        QCoreApplication::sendEvent(w, &enter);
    }
};

TEST(VideoView, ASeatsVideoLiesOverItsPortraitWithItsStripBelowUntilHidden) {
    Corners c;
    c.run(c.model.dataReceived(2, c.picture, c.peers));  // bob, seat 2
    const QRect face = c.form.Tou[2]->geometry();
    const QRect shown = c.view.view(2)->geometry();
    EXPECT_EQ(shown.topLeft(), face.topLeft());
    EXPECT_EQ(shown.width(), face.width());
    // The view leaves 7 scaled rows of the portrait for the strip below; for example, at scaleY
    // 1.0 a 100-pixel portrait gives a 93-pixel view.
    EXPECT_EQ(shown.height(), face.height() - qRound(7 * c.form.scaleY()));
    EXPECT_TRUE(c.view.view(2)->isVisible());
    EXPECT_TRUE(c.view.ImgKuang(2)->isVisible());
    EXPECT_TRUE(c.view.ImgKuang(2)->geometry().contains(shown));
    EXPECT_TRUE(c.view.PicLocal(2)->isVisible());
    EXPECT_EQ(c.view.PicLocal(2)->geometry().top(), shown.bottom() + 1);
    EXPECT_FALSE(c.view.view(1)->isVisible());
    // The redraw a moment later puts the last picture in the view.
    QSignalSpy redrawn(&c.view.Timer_Vshow(2), &QTimer::timeout);
    // The first picture is drawn only when Timer_Vshow fires; after that, each new picture is
    // drawn when it arrives.
    ASSERT_TRUE(redrawn.wait());
    EXPECT_EQ(c.view.view(2)->framesShown(), 1);
    c.run(c.model.dataReceived(2, c.picture, c.peers));
    EXPECT_EQ(c.view.view(2)->framesShown(), 2);

    // Hiding removes the view and its strip and shows ImgShow, while the portrait stays visible.
    c.run(c.model.command(2, kVideoAlbumOrHide, {}));
    EXPECT_FALSE(c.view.view(2)->isVisible());
    EXPECT_FALSE(c.view.PicLocal(2)->isVisible());
    EXPECT_TRUE(c.view.ImgShow(2)->isVisible());
    EXPECT_TRUE(c.form.Tou[2]->isVisible());
}

TEST(VideoView, OwnCommandsShowTheirNameBesideThemAndClicksReachTheModel) {
    Corners c;
    c.run(c.model.ownInformationArrived());
    c.run(c.model.captureStarted(false));
    c.run(c.model.refreshOwnDisplay());
    ASSERT_TRUE(c.view.PicLocal(0)->isVisible());

    struct Case {
        int image;
        const char* name;
        int width;
    };
    // Widths are unscaled: 28 for a two-character name and 54 for a four-character one.
    const Case cases[] = {{0, "像册", 28}, {2, "拍照", 28}, {3, "视频开关", 54}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c.hover(c.view.ImCmd(k.image));
        EXPECT_TRUE(c.view.hoverFlag(k.image));
        EXPECT_TRUE(c.view.Tiplbl()->isVisible());
        EXPECT_EQ(c.view.Tiplbl()->text(), QString::fromUtf8(k.name));
        EXPECT_EQ(c.view.Tiplbl()->width(), qRound(k.width * c.form.scaleX()));
        const QRect image = c.view.ImCmd(k.image)->geometry();
        // The hint starts just right of the hovered image, measured from the strip's left edge.
        EXPECT_EQ(c.view.Tiplbl()->x(), c.view.PicLocal(0)->x() + image.left() + image.width());
        // Over the strip itself the picture and the hint go back.
        QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(c.view.PicLocal(0), &move);
        EXPECT_FALSE(c.view.hoverFlag(k.image));
        EXPECT_FALSE(c.view.Tiplbl()->isVisible());
    }
    // Another seat's image hovers without a hint.
    c.hover(c.view.ImCmd(5));
    EXPECT_TRUE(c.view.hoverFlag(5));
    EXPECT_FALSE(c.view.Tiplbl()->isVisible());

    c.run(c.model.dataReceived(2, c.picture, c.peers));  // bob's strip, for its click
    std::vector<std::pair<int, int>> clicked;
    c.view.onCommand = [&clicked](int seat, int image) { clicked.emplace_back(seat, image); };
    QTest::mouseClick(c.view.ImCmd(3), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseClick(c.view.ImCmd(9), Qt::LeftButton, {}, QPoint(2, 2));
    // Image 3 is reported as the own seat's image 3, and image 9 as seat 2's image 1.
    EXPECT_EQ(clicked, (std::vector<std::pair<int, int>>{{0, 3}, {2, 1}}));
}

TEST(VideoView, TheEnlargedWindowGetsTheLastPictureAMomentAfterItOpens) {
    Corners c;
    c.run(c.model.dataReceived(1, c.picture, c.peers));  // cid, seat 3
    c.run(c.model.command(3, kVideoEnlarge, {}));
    VideoWindow* window = c.view.enlarged(3);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), QStringLiteral("frm_Remote3"));
    EXPECT_TRUE(window->isVisible());
    // The enlarged display is four times the seat's view in each direction.
    EXPECT_EQ(window->display()->size(), c.view.viewRect(3).size() * 4);
    EXPECT_EQ(window->display()->framesShown(), 0);
    QSignalSpy zoomed(&c.view.Timer_Zoom(), &QTimer::timeout);
    // The enlarged window shows nothing until Timer_Zoom fires; after that, each new picture is
    // drawn when it arrives.
    ASSERT_TRUE(zoomed.wait());
    EXPECT_EQ(window->display()->framesShown(), 1);
    c.run(c.model.dataReceived(1, c.picture, c.peers));
    EXPECT_EQ(window->display()->framesShown(), 2);

    int closed = 0;
    // Closing the window reports its seat through onEnlargedClosed.
    c.view.onEnlargedClosed = [&closed](int seat) { closed = seat; };
    window->close();
    EXPECT_EQ(closed, 3);
    // The round's end unloads it.
    c.run(c.model.roundEnded(c.peers));
    EXPECT_EQ(c.view.enlarged(3), nullptr);
}

}  // namespace
}  // namespace vexal
