// The video session against a transport and a capture source that record what they are asked,
// the way the relay and the camera are driven at a table; and the test pattern, the photos and the
// album for real.
#include "video/videosession.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "video/capture.h"
#include "video/photo.h"

namespace vexal::video {
namespace {

// A transport that logs every call and, like the relay, reports the login and the peerSlots' states.
class FakeTransport : public VideoTransport {
public:
    // Each call becomes a string so a test can compare the exact sequence; take() returns it and
    // starts a new one.
    std::vector<std::string> calls;
    struct SlotData {
        std::string user;
        int state = 0;
    };
    // Slots are numbered from 1, so slot k lives at index k-1; at() throws for slot 0 or one past
    // the count.
    std::vector<SlotData> peerSlots = std::vector<SlotData>(kPeerSlots);
    VideoEvents* events = nullptr;
    // When true, login raises the logged-in event before it returns, the case the session must
    // handle.
    bool answerLogin = true;

    void setEvents(VideoEvents* e) override { events = e; }
    void setServer(const std::string& host, int port) override {
        calls.push_back("server " + host + ":" + std::to_string(port));
    }
    void setSlotCount(int n) override {
        calls.push_back("peerSlots " + std::to_string(n));
        peerSlots.resize(static_cast<size_t>(n));
    }
    void setCredential(const std::string&) override {}
    void login(const std::string& account) override {
        calls.push_back("login " + account);
        // The answer comes while the login is still being made: the session must take it then.
        if (answerLogin && events)
            events->transportStateChanged(kTransportLoggedIn);
    }
    void logout() override { calls.push_back("logout"); }
    int slotCount() const override { return static_cast<int>(peerSlots.size()); }
    std::string slotUser(int k) const override { return peerSlots.at(static_cast<size_t>(k - 1)).user; }
    int slotState(int k) const override { return peerSlots.at(static_cast<size_t>(k - 1)).state; }
    void connectSlot(int k, const std::string& user) override {
        calls.push_back("connect " + std::to_string(k) + " " + user);
        // State 1 marks the slot taken but below connected (10), so a search for free slots (state
        // below 1) passes over it.
        peerSlots.at(static_cast<size_t>(k - 1)) = {user, 1};
    }
    // Only recorded; the slot keeps its user and state.
    void closeSlot(int k) override { calls.push_back("close " + std::to_string(k)); }
    // The payload size is appended, e.g. "format 2 (2)" for FakeCapture's two-byte format.
    void sendFormat(int k, const Bytes& b) override { calls.push_back("format " + std::to_string(k) + size(b)); }
    void sendProperty(int k, const Bytes& b) override { calls.push_back("property " + std::to_string(k) + size(b)); }
    void sendFrame(int k, const Bytes& b) override { calls.push_back("frame " + std::to_string(k) + size(b)); }

    // A peer's slot moves on, as the relay reports it.
    void setSlot(int k, int state) {
        // The state is stored before the event is raised, so the session reads the new state from
        // inside its handler; events must already be set.
        peerSlots.at(static_cast<size_t>(k - 1)).state = state;
        events->slotStateChanged(k, state);
    }
    std::vector<std::string> take() { return std::exchange(calls, {}); }

private:
    static std::string size(const Bytes& b) { return " (" + std::to_string(b.size()) + ")"; }
};

class FakeCapture : public CaptureSource {
public:
    std::vector<std::string> calls;
    bool failStart = false;
    VideoEvents* events = nullptr;

    void setEvents(VideoEvents* e) override { events = e; }
    bool open() override {
        calls.push_back("open");
        return true;
    }
    // Bools print as 0 or 1, so "options 1102" is true, true, false, 2.
    void setOptions(bool a, bool b, bool c, int d) override {
        calls.push_back("options " + std::to_string(a) + std::to_string(b) + std::to_string(c) + std::to_string(d));
    }
    bool start() override {
        calls.push_back("start");
        // Returns failStart directly, so true means the capture could not start.
        return failStart;
    }
    void stop() override { calls.push_back("stop"); }
    void close() override { calls.push_back("close"); }
    Bytes format() const override { return {1, 2}; }
    Bytes property() const override { return {3}; }
    // Raises the frame synchronously, as the source would; the session must have called setEvents
    // first.
    void capture(const Bytes& frame) { events->frameCaptured(frame); }
};

// Seats in shownNames are numbered from 0 with the own account first, so ann is seat 1 and cid
// seat 3; tableSteps collects what the session hands to onTableStep.
struct Table {
    SessionState state;
    VideoModel model{state};
    FakeTransport transport;
    FakeCapture camera;
    std::vector<VideoStep> tableSteps;

    template <typename Step>
    std::vector<Step> table() const {
        std::vector<Step> out;
        for (const VideoStep& s : tableSteps)
            if (const auto* x = std::get_if<Step>(&s))
                out.push_back(*x);
        return out;
    }

    Table() {
        state.videoEnabled = true;
        state.launch.account = "me";
        state.launch.serverHost = "10.0.0.7";
        state.shownNames = {"me", "ann", "bob", "cid"};
    }
};

using Calls = std::vector<std::string>;

TEST(VideoSession, ARoundFromLoginToTeardownThroughTheTransport) {
    Table t;
    VideoSession session(t.model, t.transport, &t.camera);
    session.onTableStep = [&t](const VideoStep& s) { t.tableSteps.push_back(s); };

    session.apply(t.model.ownInformationArrived());
    // Own information opens the camera, sets its options and starts it, before any transport call.
    EXPECT_EQ(t.camera.calls, (Calls{"open", "options 1102", "start"}));
    EXPECT_EQ(t.table<videostep::OwnRefreshRequested>().size(), 1u);

    session.apply(t.model.roundStarted());
    // Because the fake answers the login inside the call, the slots are opened during login: from
    // the last slot down, one per other seat in order.
    EXPECT_EQ(t.transport.take(), (Calls{"server 10.0.0.7:8888", "peerSlots 3", "login me", "connect 3 ann",
                                         "connect 2 bob", "connect 1 cid"}));

    t.camera.capture(Bytes(100, 7));
    // Bob's slot is only at state 1, below connected, so the picture goes nowhere yet.
    EXPECT_TRUE(t.transport.take().empty());  // nobody connected yet
    // Bob's slot answers: he gets the format, the property and the last picture, then the stream.
    t.transport.setSlot(2, 14);
    EXPECT_EQ(t.transport.take(), (Calls{"format 2 (2)", "property 2 (1)", "frame 2 (100)"}));
    t.camera.capture(Bytes(50, 7));
    EXPECT_EQ(t.transport.take(), (Calls{"frame 2 (50)"}));

    // Cid's pictures show in seat 3.
    t.transport.setSlot(1, 15);
    // Discards the set-up calls for cid's slot, which are not under test here.
    t.transport.take();
    t.transport.events->dataReceived(1, Bytes{0xFF, 0xD8});
    // Slot 1 holds cid, who sits in seat 3 of shownNames.
    EXPECT_EQ(t.model.lastFrame(3), (Bytes{0xFF, 0xD8}));
    EXPECT_TRUE(t.model.tile(3).view);

    session.apply(t.model.roundEnded(session.slotStates()));
    // Slots are closed from 3 down before the logout.
    EXPECT_EQ(t.transport.take(), (Calls{"close 3", "close 2", "close 1", "logout"}));
    EXPECT_EQ(t.camera.calls.back(), "stop");
}

TEST(VideoSession, WithoutACameraThePeersStillShowAndThePlayerIsToldOnce) {
    struct Case {
        const char* what;
        bool camera;
        bool failStart;
    };
    // Both ways of having no own video: no source at all, or a source whose start returns true.
    const Case cases[] = {{"no source at all", false, false}, {"a camera that does not start", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table t;
        t.camera.failStart = c.failStart;
        VideoSession session(t.model, t.transport, c.camera ? &t.camera : nullptr);
        session.onTableStep = [&t](const VideoStep& s) { t.tableSteps.push_back(s); };
        session.apply(t.model.ownInformationArrived());
        session.apply(t.model.roundStarted());
        // The second own-information step must not repeat the chat line.
        session.apply(t.model.ownInformationArrived());
        const auto lines = t.table<videostep::ChatLine>();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, "您没有视频设备或您的视频源正在使用。");
        EXPECT_FALSE(t.model.ownRunning());

        // A peer's set-up goes without a picture, and its pictures still show.
        t.transport.take();
        t.transport.setSlot(3, 15);
        const Calls setUp = t.transport.take();
        // Only the format and property go out: no picture was ever captured to send.
        EXPECT_EQ(setUp.size(), 2u);
        t.transport.events->dataReceived(3, Bytes{0xFF, 0xD8});
        // Slot 3 holds ann, seat 1.
        EXPECT_TRUE(t.model.tile(1).view);
    }
}

TEST(TestPattern, MovesFromFrameToFrameAndEncodesAtTheViewSize) {
    const QSize size(64, 57);
    const QImage a = PatternSource::draw(QStringLiteral("ann"), size, 0, QStringLiteral("10:00:00"));
    const QImage b = PatternSource::draw(QStringLiteral("ann"), size, 1, QStringLiteral("10:00:00"));
    EXPECT_EQ(a.size(), size);
    EXPECT_NE(a, b);
    EXPECT_NE(a, PatternSource::draw(QStringLiteral("bob"), size, 0, QStringLiteral("10:00:00")));

    PatternSource pattern(QStringLiteral("ann"), size);
    // Before open, start reports failure.
    EXPECT_TRUE(pattern.start());  // not opened
    struct Sink : VideoEvents {
        std::vector<Bytes> frames;
        void transportStateChanged(int) override {}
        void slotStateChanged(int, int) override {}
        void dataReceived(int, const Bytes&) override {}
        void frameCaptured(const Bytes& f) override { frames.push_back(f); }
    } sink;
    pattern.setEvents(&sink);
    ASSERT_TRUE(pattern.open());
    // False means started; running() reflects the active timer.
    EXPECT_FALSE(pattern.start());
    EXPECT_TRUE(pattern.running());
    // Called directly, so each frame is raised at once without the event loop.
    pattern.captureFrame();
    pattern.captureFrame();
    ASSERT_EQ(sink.frames.size(), 2u);
    QImage decoded;
    // The JPEG decodes at the view size, including the odd height of 57.
    ASSERT_TRUE(decoded.loadFromData(sink.frames[0].data(), static_cast<int>(sink.frames[0].size()), "JPG"));
    EXPECT_EQ(decoded.size(), size);
    EXPECT_NE(sink.frames[0], sink.frames[1]);
    pattern.stop();
    EXPECT_FALSE(pattern.running());
    EXPECT_EQ(pattern.format(), describeFormat(size, kPatternFramesPerSecond));
}

TEST(Photo, TheFrameIsKeptAsABitmapInTheAlbum) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage picture = PatternSource::draw(QStringLiteral("me"), QSize(64, 57), 3, QStringLiteral("12:00:00"));
    // savePhoto takes JPEG bytes and writes a BMP under the photo folder with the given name.
    ASSERT_TRUE(savePhoto(encodeJpeg(picture), dir.path(), QStringLiteral("202615937.bmp")));
    const QString path = dir.path() + QStringLiteral("/photo/202615937.bmp");
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), QByteArray("bmp"));
    EXPECT_EQ(reader.read().size(), QSize(64, 57));

    // Undecodable or empty bytes fail and leave no file behind.
    EXPECT_FALSE(savePhoto(Bytes{1, 2, 3}, dir.path(), QStringLiteral("broken.bmp")));
    EXPECT_FALSE(savePhoto(Bytes{}, dir.path(), QStringLiteral("empty.bmp")));
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/photo/broken.bmp")));
}

TEST(Photo, TheAlbumIsMadeAndHandedToTheFileBrowser) {
    QTemporaryDir dir;
    QUrl opened;
    // openAlbum creates the photo folder and passes its local URL to the opener; its result
    // follows the opener's true here.
    EXPECT_TRUE(openAlbum(dir.path(), [&opened](const QUrl& url) {
        opened = url;
        return true;
    }));
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/photo")).exists());
    EXPECT_EQ(opened, QUrl::fromLocalFile(dir.path() + QStringLiteral("/photo")));
}

}  // namespace
}  // namespace vexal::video
