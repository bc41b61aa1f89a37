/*
 * Tests for ucAniGIF, an animated GIF control, fed GIF bytes built by the testgif helpers and
 * driven through a frame timer the test fires by hand. Each Fixture gives the control a HandTimer
 * before loading. After that, the test reaches the timer only through the shared HandTimer::State,
 * because the control holds the timer itself. A tick plays exactly one timer expiry, so loop
 * counting, frame delays and disposal compositing can be checked step by step, with no waiting.
 * The remaining tests cover sizing, playback actions, delayed decoding, broken or oversized input,
 * remote loads, mouse events and saved state.
 */
#include "media/anigif.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <random>

#include "tests/media/gifparser_builder.h"

namespace vexal {
namespace {

using testgif::Frame;
using testgif::Gif;
using testgif::solid;

// A frame timer the test fires by hand; it records every interval it was started with.
class HandTimer : public FrameTimer {
public:
    // Held by both the fixture and the timer. The fixture can still read the recorded starts after
    // the control has destroyed its timer; `timer` is null from then on rather than dangling.
    struct State {
        HandTimer* timer = nullptr;
        // Every interval passed to start, in call order, so a test can compare the whole list,
        // e.g. {20, 300}.
        std::vector<int> starts;
        // True from start until stop or tick. Tests read it to know whether the control expects
        // another frame.
        bool active = false;
    };
    // Registers itself in the shared state so Fixture::tick can find the timer after it has moved
    // into the control.
    explicit HandTimer(std::shared_ptr<State> state) : m_state(std::move(state)) { m_state->timer = this; }
    ~HandTimer() override { m_state->timer = nullptr; }
    // Schedules nothing: the interval is only recorded, and no frame advances until the test calls
    // tick.
    void start(int ms) override {
        m_state->starts.push_back(ms);
        m_state->active = true;
    }
    void stop() override { m_state->active = false; }
    bool isActive() const override { return m_state->active; }
    // Clears active before firing. If the control calls start again for the next frame, active
    // ends true; if it stops playing, active stays false, as with an expired single-shot timer.
    void tick() {
        m_state->active = false;
        fire();
    }

private:
    std::shared_ptr<State> m_state;
};

// The control is created as a child of `parent`, so the widget tree deletes it, and its timer,
// when the fixture goes.
struct Fixture {
    QWidget parent;
    ucAniGIF* gif;
    std::shared_ptr<HandTimer::State> timer = std::make_shared<HandTimer::State>();

    // The timer and the delay flag are set before any load, because the load itself may start the
    // timer.
    explicit Fixture(int delayAnimation = 0) {
        gif = new ucAniGIF(&parent);
        gif->setFrameTimer(std::make_unique<HandTimer>(timer));
        gif->setDelayAnimation(delayAnimation);
    }
    bool load(const std::vector<uint8_t>& bytes) { return gif->LoadAnimatedGIF_Array(bytes); }
    // Fails the test if the control has not started the timer, so a tick never fires a timer the
    // control left stopped.
    void tick() {
        ASSERT_TRUE(timer->active) << "the frame timer is not running";
        timer->timer->tick();
    }
};

// Wraps the encoded bytes in a QByteArray for QFile::write.
QByteArray bytesOf(const std::vector<uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

// Builds 2x2 solid frames with colour indices cycling 1, 2, 3, so frames(4) gives 1, 2, 3, 1.
// delayCs is in hundredths of a second: 30 becomes a 300 ms timer start.
Gif frames(int count, int delayCs = 0) {
    Gif g;
    g.width = 2;
    g.height = 2;
    for (int i = 0; i < count; ++i) {
        Frame f = solid(0, 0, 2, 2, static_cast<uint8_t>(1 + i % 3));
        f.delayCs = delayCs;
        g.frames.push_back(f);
    }
    return g;
}

// Four frames that show each disposal: red ground left in place, a blue corner disposed to
// the background, a green corner (with one see-through pixel) put back to what was under it, and
// a last pixel drawn onto the result.
Gif disposalGif() {
    // Disposal 1 leaves a frame, 2 clears it to the background and 3 restores what was there
    // before it.
    Gif g;
    g.width = 4;
    g.height = 4;
    // Judging by the expected pixels, colour index 1 is red, 2 green and 3 blue.
    Frame ground = solid(0, 0, 4, 4, 1);
    ground.disposal = 1;
    Frame corner = solid(2, 2, 2, 2, 3);
    corner.disposal = 2;
    Frame restore = solid(0, 0, 2, 2, 2);
    restore.disposal = 3;
    restore.transparent = 0;
    // Row-major over the 2x2 corner: index 0 at position 1 makes pixel (1,0) see-through, since
    // transparent is 0.
    restore.pixels = {2, 0, 2, 2};
    Frame dot = solid(3, 0, 1, 1, 3);
    g.frames = {ground, corner, restore, dot};
    return g;
}

// ARGB values compared with QImage::pixel. kClear, with zero alpha, is what disposal 2 leaves
// behind.
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kClear = 0x00000000;

TEST(AniGif, LoopCountStopsAfterTheLastWrapAndRaisesLoopsEnded) {
    Fixture fx;
    Gif g = frames(2);
    g.loops = 3;
    ASSERT_TRUE(fx.load(testgif::encode(g)));
    QSignalSpy ended(fx.gif, &ucAniGIF::LoopsEnded);
    EXPECT_EQ(fx.gif->loops(), 3);
    EXPECT_EQ(fx.gif->LoopsRemaining(), 3);

    // Frames 1 2 | 1 2 | 1 2 | stop: five steps play, the sixth is the third wrap.
    const int remainingAfterStep[] = {3, 2, 2, 1, 1};
    // The load shows frame 1. Tick 1 shows frame 2 with 3 loops left. Tick 2 wraps to frame 1 and
    // leaves 2. Tick 4 wraps again and leaves 1.
    for (int step = 0; step < 5; ++step) {
        fx.tick();
        EXPECT_EQ(fx.gif->LoopsRemaining(), remainingAfterStep[step]) << step;
        EXPECT_EQ(ended.count(), 0);
    }
    // The sixth tick would be the third wrap. It stops instead: timer off, run state 0, frame 0,
    // frame count 0, loops remaining -1.
    fx.tick();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(fx.timer->active);
    EXPECT_EQ(fx.gif->runState(), 0);
    EXPECT_EQ(fx.gif->currentFrame(), 0);
    EXPECT_EQ(fx.gif->FrameCount(), 0);
    EXPECT_EQ(fx.gif->LoopsRemaining(), -1);

    // Loop count 0 plays for ever.
    Fixture endless;
    ASSERT_TRUE(endless.load(testgif::encode(frames(2))));
    QSignalSpy never(endless.gif, &ucAniGIF::LoopsEnded);
    // With loops left at 0, twenty steps never raise LoopsEnded and the count stays 0.
    for (int step = 0; step < 20; ++step) endless.tick();
    EXPECT_EQ(never.count(), 0);
    EXPECT_EQ(endless.gif->LoopsRemaining(), 0);
}

// The interval is delayCs times 10 ms, raised to the minimum. With minimum 10 the delays 0, 3 and
// 20 give 10, 30 and 200. The load records frame 1's start; the three ticks record frames 2, 3 and
// 1.
TEST(AniGif, FrameStaysItsDelayButNeverLessThanMinFrameDelay) {
    Gif g = frames(3);
    g.frames[0].delayCs = 0;
    g.frames[1].delayCs = 3;
    g.frames[2].delayCs = 20;
    struct Case {
        int minFrameDelay;
        std::vector<int> expected;  // intervals for frames 1, 2, 3, 1
    };
    for (const Case& c :
         {Case{50, {50, 50, 200, 50}}, Case{10, {10, 30, 200, 10}}, Case{500, {500, 500, 500, 500}}}) {
        Fixture fx;
        fx.gif->setMinFrameDelay(c.minFrameDelay);
        ASSERT_TRUE(fx.load(testgif::encode(g)));
        for (int i = 0; i < 3; ++i) fx.tick();
        EXPECT_EQ(fx.timer->starts, c.expected) << c.minFrameDelay;
    }
}

// A new control starts at 50 ms. Settings are clamped to 10..32700, so 5 and -3 store 10 and
// 100000 stores 32700.
TEST(AniGif, MinFrameDelayIsClamped) {
    ucAniGIF gif;
    EXPECT_EQ(gif.MinFrameDelay(), 50);
    const std::pair<int, int> cases[] = {{5, 10},        {-3, 10},       {10, 10},       {50, 50},
                                         {32700, 32700}, {32701, 32700}, {100000, 32700}};
    for (const auto& [set, stored] : cases) {
        gif.setMinFrameDelay(set);
        EXPECT_EQ(gif.MinFrameDelay(), stored) << set;
    }
}

// With one frame, neither play (1) nor action 4 starts the timer, and the run state stays 0.
TEST(AniGif, SingleFrameIsShownAndNeverStartsTheTimer) {
    Fixture fx;
    ASSERT_TRUE(fx.load(testgif::encode(frames(1))));
    QSignalSpy over(fx.gif, &ucAniGIF::reportOver);
    EXPECT_EQ(fx.gif->FrameCount(), 1);
    EXPECT_EQ(fx.gif->currentFrame(), 1);
    EXPECT_EQ(fx.gif->shownCanvas().pixel(0, 0), kRed);
    fx.gif->setAction(1);
    fx.gif->setAction(4);
    EXPECT_TRUE(fx.timer->starts.empty());
    EXPECT_EQ(fx.gif->runState(), 0);
}

// Only the six header bytes differ between cases. The match ignores letter case and accepts both
// 87a and 89a.
TEST(AniGif, SignatureDecidesWhetherAnythingLoads) {
    const auto good = testgif::encode(frames(2));
    struct Case {
        const char* signature;
        bool loads;
    };
    for (const Case& c : {Case{"GIF89a", true}, Case{"gif89a", true}, Case{"GIF87a", true},
                          Case{"GIF89b", false}, Case{"JFIF89", false}}) {
        Fixture fx;
        ASSERT_TRUE(fx.load(good));  // a picture is showing before the new load
        auto bytes = good;
        std::copy_n(c.signature, 6, bytes.begin());
        EXPECT_EQ(fx.load(bytes), c.loads) << c.signature;
        // A refused load also drops the picture that was showing: frame count 0 and a null canvas.
        EXPECT_EQ(fx.gif->FrameCount(), c.loads ? 2 : 0) << c.signature;
        EXPECT_EQ(fx.gif->shownCanvas().isNull(), !c.loads) << c.signature;
    }
}

TEST(AniGif, DisposalLeavesClearsAndRestores) {
    Fixture fx;
    ASSERT_TRUE(fx.load(testgif::encode(disposalGif())));
    QSignalSpy over(fx.gif, &ucAniGIF::reportOver);
    struct Pixel {
        int x, y;
        QRgb colour;
    };
    const std::vector<std::vector<Pixel>> expected = {
        {{0, 0, kRed}, {3, 3, kRed}},
        {{0, 0, kRed}, {2, 2, kBlue}, {3, 3, kBlue}, {1, 2, kRed}},
        // The blue corner went back to the background; the green corner's see-through pixel
        // shows the red under it.
        {{0, 0, kGreen}, {1, 0, kRed}, {1, 1, kGreen}, {2, 2, kClear}, {3, 3, kClear}, {3, 0, kRed}},
        // The green corner is gone again: what was under it came back.
        {{0, 0, kRed}, {1, 1, kRed}, {3, 0, kBlue}, {3, 3, kClear}},
    };
    // Frame 1 is on show straight after the load, so only later frames need a tick.
    for (size_t frame = 0; frame < expected.size(); ++frame) {
        if (frame > 0)
            fx.tick();
        ASSERT_EQ(fx.gif->currentFrame(), static_cast<int>(frame) + 1);
        const QImage shown = fx.gif->shownCanvas();
        for (const Pixel& p : expected[frame]) {
            EXPECT_EQ(shown.pixel(p.x, p.y), p.colour)
                << "frame " << frame + 1 << " at " << p.x << "," << p.y;
        }
    }
    // By the time frame 4 is shown, reportOver has fired exactly once, carrying 4.
    ASSERT_EQ(over.count(), 1);
    EXPECT_EQ(over.at(0).at(0).toInt(), 4);

    // Mirroring flips what is presented, not the composite.
    fx.gif->setStretch(0);
    const std::pair<int, QPoint> mirrors[] = {{1, {0, 0}}, {2, {3, 3}}, {3, {0, 3}}};
    for (const auto& [mode, blueAt] : mirrors) {
        fx.gif->setMirrored(mode);
        EXPECT_EQ(fx.gif->presentedImage().pixel(blueAt), kBlue) << mode;
    }
    // The composite still has the dot at (3,0): mirroring changes only presentedImage.
    EXPECT_EQ(fx.gif->shownCanvas().pixel(3, 0), kBlue);
}

// A 20x20 picture in a 100x50 control. Mode 1 shrinks the control to a 50x50 square. Mode 2 fills
// 100x50. Mode 3 takes the picture size but shrinks to fit: 10x40 gives 10x10. Mode 4 is 20x20.
// ActualWidth always stays at the source 20.
TEST(AniGif, StretchModesSizeTheControlAndThePicture) {
    Gif g = frames(2);
    g.width = 20;
    g.height = 20;
    for (auto& f : g.frames) f = solid(0, 0, 20, 20, 1);
    struct Case {
        int stretch;
        QSize control;
        QSize afterLoad;
        QSize picture;
    };
    const Case cases[] = {
        {0, {100, 50}, {100, 50}, {20, 20}},  {1, {100, 50}, {50, 50}, {50, 50}},
        {2, {100, 50}, {100, 50}, {100, 50}}, {3, {100, 50}, {20, 20}, {20, 20}},
        {3, {10, 40}, {10, 10}, {10, 10}},    {4, {100, 50}, {20, 20}, {20, 20}},
    };
    for (const Case& c : cases) {
        Fixture fx;
        fx.gif->resize(c.control);
        fx.gif->setStretch(c.stretch);
        ASSERT_TRUE(fx.load(testgif::encode(g)));
        EXPECT_EQ(fx.gif->size(), c.afterLoad) << c.stretch;
        EXPECT_EQ(fx.gif->presentedImage().size(), c.picture) << c.stretch;
        EXPECT_EQ(fx.gif->ActualWidth(), 20);
    }
}

// Two frames filling a w x h screen.
Gif sized(int w, int h) {
    Gif g = frames(2);
    g.width = w;
    g.height = h;
    for (auto& f : g.frames) f = solid(0, 0, w, h, 1);
    return g;
}

TEST(AniGif, AControlNobodySizedShowsEachPictureAtItsOwnSize) {
    Fixture fx;
    // The toolkit's default child geometry is no size of the host's: the first picture must not
    // be scaled into it.
    ASSERT_TRUE(fx.load(testgif::encode(sized(30, 20))));
    // The first picture sets the control's size, unscaled.
    EXPECT_EQ(fx.gif->size(), QSize(30, 20));
    EXPECT_EQ(fx.gif->presentedImage().size(), QSize(30, 20));
    // Nor into the size the previous picture gave the control.
    ASSERT_TRUE(fx.load(testgif::encode(sized(12, 40))));
    EXPECT_EQ(fx.gif->size(), QSize(12, 40));
    EXPECT_EQ(fx.gif->presentedImage().size(), QSize(12, 40));
    EXPECT_EQ(fx.gif->sizeHint(), QSize(12, 40));

    // A size the host sets frames every later picture, as the stretch mode says.
    fx.gif->resize(60, 60);
    ASSERT_TRUE(fx.load(testgif::encode(sized(30, 20))));
    EXPECT_EQ(fx.gif->size(), QSize(60, 40));
    EXPECT_EQ(fx.gif->presentedImage().size(), QSize(60, 40));
    ASSERT_TRUE(fx.load(testgif::encode(sized(30, 10))));
    EXPECT_EQ(fx.gif->size(), QSize(60, 20));

    // adjustSize() after a load shows the picture unscaled, whatever the control held before.
    fx.gif->adjustSize();
    EXPECT_EQ(fx.gif->size(), QSize(30, 10));
    EXPECT_EQ(fx.gif->presentedImage().size(), QSize(30, 10));
}

// Action 2 pauses and stops the timer. Action 3 steps forward, wrapping 3 to 1, with the timer
// still stopped. Action 4 rewinds to frame 1 and runs. Action 0 stops.
TEST(AniGif, ActionsPauseStepRewindAndStop) {
    Fixture fx;
    ASSERT_TRUE(fx.load(testgif::encode(frames(3))));
    EXPECT_EQ(fx.gif->runState(), 1);
    fx.tick();
    EXPECT_EQ(fx.gif->currentFrame(), 2);

    fx.gif->setAction(2);
    EXPECT_EQ(fx.gif->runState(), 2);
    EXPECT_FALSE(fx.timer->active);

    fx.gif->setAction(3);
    EXPECT_EQ(fx.gif->currentFrame(), 3);
    fx.gif->setAction(3);
    EXPECT_EQ(fx.gif->currentFrame(), 1);
    EXPECT_FALSE(fx.timer->active);

    fx.gif->setAction(1);
    EXPECT_EQ(fx.gif->runState(), 1);
    fx.tick();
    EXPECT_EQ(fx.gif->currentFrame(), 2);

    fx.gif->setAction(4);
    EXPECT_EQ(fx.gif->currentFrame(), 1);
    EXPECT_TRUE(fx.timer->active);

    fx.gif->setAction(0);
    EXPECT_EQ(fx.gif->FrameCount(), 0);
    EXPECT_EQ(fx.gif->LoopsRemaining(), -1);
    EXPECT_FALSE(fx.timer->active);
    // Playing again after a stop starts from frame 1.
    fx.gif->setAction(1);
    fx.tick();
    EXPECT_EQ(fx.gif->currentFrame(), 1);
    EXPECT_EQ(fx.gif->FrameCount(), 3);
}

TEST(AniGif, DelayAnimationFlags) {
    {
        // Flag 1: the load starts a 20 ms decoding tick. That tick shows frame 1 and then starts
        // its 300 ms delay.
        Fixture fx(1);  // decode the other frames on a tick 20 ms on, then play
        Gif g = frames(2, 30);
        ASSERT_TRUE(fx.load(testgif::encode(g)));
        EXPECT_EQ(fx.timer->starts, std::vector<int>{20});
        fx.tick();
        EXPECT_EQ(fx.gif->currentFrame(), 1);
        EXPECT_EQ(fx.timer->starts, (std::vector<int>{20, 300}));
        fx.tick();
        EXPECT_EQ(fx.gif->currentFrame(), 2);
    }
    {
        // Flag 2: frame 1 is shown and the timer is never started.
        Fixture fx(2);  // decode everything, do not play
        ASSERT_TRUE(fx.load(testgif::encode(frames(2))));
        EXPECT_TRUE(fx.timer->starts.empty());
        EXPECT_EQ(fx.gif->runState(), 0);
        EXPECT_EQ(fx.gif->currentFrame(), 1);
    }
    {
        // The load still returns true, because with flag 1 the bad frame is reached only on the
        // tick. The tick then unloads the picture and its data.
        Fixture fx(1);  // a frame that cannot be decoded, found on the decoding tick, unloads
        auto bytes = testgif::encode(disposalGif());
        const auto table = parseGif(bytes).table;
        bytes[table.frames[2].imageDataOffset] = 0x0F;  // LZW code size no decoder accepts
        ASSERT_TRUE(fx.load(bytes));
        fx.tick();
        EXPECT_EQ(fx.gif->FrameCount(), 0);
        EXPECT_TRUE(fx.gif->AnimatedGIF().isEmpty());
    }
}

TEST(AniGif, TruncatedAndCorruptedFilesFailTheLoadWithoutHarm) {
    const auto full = testgif::encode(disposalGif());
    // Every proper prefix of a valid file fails the load and leaves no frames.
    for (size_t n = 0; n < full.size(); ++n) {
        Fixture fx;
        EXPECT_FALSE(fx.load(std::vector<uint8_t>(full.begin(), full.begin() + n))) << n;
        EXPECT_EQ(fx.gif->FrameCount(), 0);
    }
    Fixture endOfFile;
    // The file lacking only its last byte still fails, with error number 53.
    endOfFile.load(std::vector<uint8_t>(full.begin(), full.end() - 1));
    ASSERT_TRUE(endOfFile.gif->lastReadError().has_value());
    EXPECT_EQ(endOfFile.gif->lastReadError()->number, 53);

    // A fixed seed makes the 400 rounds of one to three random byte changes repeat from run to
    // run. The delay flag alternates between 0 and 1.
    std::mt19937 random(8);
    for (int round = 0; round < 400; ++round) {
        auto bytes = full;
        const int flips = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < flips; ++i) bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        Fixture fx(static_cast<int>(round % 2));
        if (!fx.load(bytes)) {
            EXPECT_EQ(fx.gif->FrameCount(), 0);
            continue;
        }
        // Accepted files are played for up to six ticks, then stepped, mirrored and presented;
        // only crashes or test failures matter here.
        for (int step = 0; step < 6 && fx.timer->active; ++step) fx.tick();
        fx.gif->setAction(3);
        fx.gif->setMirrored(3);
        fx.gif->presentedImage();
    }
}

TEST(AniGif, APictureLargerThanTheTableCanShowFailsTheLoadWithTheReason) {
    Fixture fx;
    ASSERT_TRUE(fx.load(testgif::encode(disposalGif())));
    // The declared screen width of 65535 is above the 2048 limit given in the error text, so the
    // load fails and also clears the picture loaded before it.
    EXPECT_FALSE(fx.load(testgif::declaredSizes(65535, 65535, 0, 0, 65535, 65535, 272)));
    EXPECT_EQ(fx.gif->FrameCount(), 0);
    EXPECT_EQ(fx.gif->ActualWidth(), 0);
    ASSERT_TRUE(fx.gif->lastReadError().has_value());
    EXPECT_EQ(fx.gif->lastReadError()->number, kGifTooLargeError);
    EXPECT_EQ(fx.gif->lastReadError()->description, "Picture too large: screen width of 65535 pixels, at most 2048");
    EXPECT_TRUE(fx.gif->shownCanvas().isNull());
}

// Plain paths and file URLs load. An http address, a missing file and a file cut short after the
// signature raise RemoteLoadFailure.
TEST(AniGif, RemoteLoadReadsLocalFilesOnly) {
    QTemporaryDir dir;
    const QString path = dir.filePath("clock.gif");
    Gif g = frames(2);
    g.width = 7;
    g.height = 5;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytesOf(testgif::encode(g)));
    }
    const QString shortPath = dir.filePath("short.gif");
    {
        QFile f(shortPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("GIF89a\x07\x00");
    }
    struct Case {
        QString address;
        bool cancel;
        bool completes;
        int frames;
    };
    const Case cases[] = {
        {path, false, true, 2},
        {QUrl::fromLocalFile(path).toString(), false, true, 2},
        {path, true, true, 0},
        {shortPath, false, false, 0},
        {dir.filePath("missing.gif"), false, false, 0},
        {"http://127.0.0.1:9/clock.gif", false, false, 0},
    };
    for (const Case& c : cases) {
        Fixture fx;
        QSignalSpy failed(fx.gif, &ucAniGIF::RemoteLoadFailure);
        int width = 0, height = 0;
        // The handler sees the screen size before any frame loads; setting *cancel keeps the
        // frames from loading.
        QObject::connect(fx.gif, &ucAniGIF::RemoteLoadComplete, [&](int w, int h, bool* cancel) {
            width = w;
            height = h;
            *cancel = c.cancel;
        });
        fx.gif->LoadAnimatedGIF_Remote(c.address);
        EXPECT_EQ(fx.gif->FrameCount(), 0) << "loading waits for the event loop";
        // The load is deferred to a posted event, so sending the posted events here runs it.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(failed.count(), c.completes ? 0 : 1) << c.address.toStdString();
        EXPECT_EQ(width, c.completes ? 7 : 0) << c.address.toStdString();
        EXPECT_EQ(height, c.completes ? 5 : 0);
        EXPECT_EQ(fx.gif->FrameCount(), c.frames) << c.address.toStdString();
    }
}

TEST(AniGif, MouseEventsAndClickRespectEnabled) {
    Fixture fx;
    ASSERT_TRUE(fx.load(testgif::encode(frames(2))));
    fx.gif->resize(20, 20);
    fx.parent.show();
    QSignalSpy clicks(fx.gif, &ucAniGIF::Click);
    QSignalSpy downs(fx.gif, &ucAniGIF::MouseDown);
    QTest::mouseClick(fx.gif, Qt::RightButton, Qt::ShiftModifier, QPoint(3, 4));
    ASSERT_EQ(downs.count(), 1);
    // The arguments are the button and shift state, as 2 and 1, then x and y.
    EXPECT_EQ(downs.at(0), (QList<QVariant>{2, 1, 3, 4}));
    EXPECT_EQ(clicks.count(), 1);

    // A disabled control gives no Click.
    fx.gif->setEnabled(false);
    QTest::mouseClick(fx.gif, Qt::LeftButton, {}, QPoint(3, 4));
    EXPECT_EQ(clicks.count(), 1);
}

TEST(AniGif, SavedStateRestoresPropertiesAndPicture) {
    Fixture fx;
    fx.gif->setStretch(2);
    fx.gif->setMinFrameDelay(120);
    fx.gif->setMirrored(1);
    ASSERT_TRUE(fx.load(testgif::encode(frames(3))));
    // A negative loop count is stored as its size: -4 reads back as 4.
    fx.gif->setLoops(-4);
    EXPECT_EQ(fx.gif->loops(), 4);
    const QVariantMap state = fx.gif->saveState();

    Fixture copy;
    // restoreState brings back the settings and the picture bytes, so the copy has three frames
    // and the same AnimatedGIF data.
    copy.gif->restoreState(state);
    EXPECT_EQ(copy.gif->Stretch(), 2);
    EXPECT_EQ(copy.gif->MinFrameDelay(), 120);
    EXPECT_EQ(copy.gif->Mirrored(), 1);
    EXPECT_EQ(copy.gif->loops(), 4);
    EXPECT_EQ(copy.gif->FrameCount(), 3);
    EXPECT_EQ(copy.gif->AnimatedGIF(), fx.gif->AnimatedGIF());
}

}  // namespace
}  // namespace vexal
