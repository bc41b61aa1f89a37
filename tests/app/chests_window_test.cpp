// The treasure-chest round on a real table window: the plug-in's layout and results go in, a click
// on a chest image (or the countdown) opens it, `TimerProp` counts the prizes up and the round end
// goes on exactly once.
#include "app/chests.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include "table/chestview.h"
#include "table/mainform.h"

namespace vexal {
namespace {

// Pumps Qt events in up to `passes` rounds of at most 5 ms each, stopping as soon as `done` holds,
// and returns `done()` once more so a caller can assert on it. A predicate that never holds just
// runs a fixed number of rounds.
template <typename Pred>
bool pumpUntil(Pred done, int passes = 2000) {
    for (int i = 0; i < passes && !done(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Encodes a solid-colour ARGB image of the given size as PNG bytes, so the layout carries real
// chest pictures whose sizes are known.
std::string png(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// The first fifteen entries are x, the next fifteen y, so chest i sits at (200 + 110 * (i % 5),
// 120 + 110 * (i / 5)). For example, chest 7 is at (420, 230).
props::ChestLayout layout() {
    props::ChestLayout l;
    for (int i = 0; i < 15; ++i)
        l.chestPositions.push_back(200 + 110 * (i % 5));
    for (int i = 0; i < 15; ++i)
        l.chestPositions.push_back(120 + 110 * (i / 5));
    l.revealCentre = {512, 330};
    // Seat s goes to (x[s], y[s]). Seat 0 goes to (480, 620) and seat 2 to (480, 40), which are
    // the spots the opened chests are checked at.
    l.seatDestinations = {480, 40, 480, 900, 620, 300, 40, 300};  // x of seats 0..3, then y
    l.labelAnchor = {512, 80};
    // A one-millisecond tick and four steps keep TimerProp's count-up short enough for the event
    // pumping below.
    l.tickMillis = 1;
    l.steps = 4;
    l.closedChest = {png(60, 50, Qt::darkYellow), 60, 50};
    l.openedChest = {png(80, 70, Qt::yellow), 80, 70};
    return l;
}

// Members are built in declaration order, so the session exists before the form that takes it, and
// the form before the table.
struct ChestWindow {
    SessionState session;
    MainForm form{session};
    std::vector<double> chance;
    // Each draw hands out the front of `chance` and removes it, and gives 0.0 once the list is
    // empty.
    ChestTable table{form, [this] {
                         const double v = chance.empty() ? 0.0 : chance.front();
                         if (!chance.empty())
                             chance.erase(chance.begin());
                         return v;
                     }};
    int settled = 0;
    std::vector<bool> gif;
    std::vector<std::string> chat;
    std::vector<std::string> strip;
    std::vector<bool> countdown;
    std::vector<int> pauses;

    // Every table callback is swapped for a recorder. The view's wait only logs the pause, so a
    // flight runs through without sleeping.
    ChestWindow() {
        table.onSettle = [this] { ++settled; };
        table.onShowGif = [this](bool on) { gif.push_back(on); };
        table.onChatLine = [this](std::string l) { chat.push_back(std::move(l)); };
        table.onStrip = [this](std::string s) { strip.push_back(std::move(s)); };
        table.onCountdown = [this](bool on) { countdown.push_back(on); };
        table.view().wait = [this](int ms) { pauses.push_back(ms); };
        form.show();
        table.setLayout(layout());
    }
    QLabel* chest(int i) { return table.view().chest(i); }
};

// Only seat 0 wins, with an 800 bonus. The text after '|' comes back as its own chat line and as a
// second line of the label.
props::ScoreInfo ownWin() {
    props::ScoreInfo info;
    info.results[0] = {"我", "|宝箱里还有一张经验卡"};
    info.propBonus[0] = 800;
    return info;
}

TEST(ChestWindow, OwnClickRunsTheRoundToTheScoreSheet) {
    ChestWindow w;
    ASSERT_EQ(w.table.view().chestCount(), 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE(w.chest(i)->isHidden()) << i;

    w.table.start(ownWin(), 2);
    EXPECT_EQ(w.countdown, (std::vector<bool>{true}));
    EXPECT_TRUE(w.table.countdownRunning());
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(w.table.view().chestClickable(i)) << i;
    EXPECT_TRUE(w.chest(5)->isHidden());
    EXPECT_EQ(w.table.view().LbProp->text(), "请选择一个宝箱打开\n5");
    EXPECT_FALSE(w.table.view().LbProp->isHidden());

    QTest::mouseClick(w.chest(2), Qt::LeftButton);
    // The other four went, the chosen one flew to the centre and hides under the animation.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(w.chest(i)->isHidden()) << i;
    // Each of the five chests gives one pause of 37 ms. The pause is recorded instead of waited
    // out.
    EXPECT_EQ(w.pauses, std::vector<int>(5, 37));
    EXPECT_EQ(w.gif, (std::vector<bool>{true}));
    EXPECT_TRUE(w.table.view().TimerProp->isActive());
    // A second click while it counts up is not a second choice.
    QTest::mouseClick(w.chest(1), Qt::LeftButton);

    ASSERT_TRUE(pumpUntil([&] { return w.settled > 0; }));
    pumpUntil([] { return false; }, 20);  // nothing more follows the settling
    EXPECT_EQ(w.settled, 1);
    EXPECT_EQ(w.gif, (std::vector<bool>{true, false}));
    EXPECT_FALSE(w.table.view().TimerProp->isActive());
    EXPECT_EQ(w.chat, (std::vector<std::string>{"我800金币", "宝箱里还有一张经验卡"}));
    EXPECT_EQ(w.strip, (std::vector<std::string>{"我800金币  宝箱里还有一张经验卡"}));
    EXPECT_EQ(w.table.view().LbProp->text(), "我800金币\n宝箱里还有一张经验卡");
    // The opened chest stands at the own seat's destination at its opened size.
    EXPECT_FALSE(w.chest(2)->isHidden());
    // The chest sits at seat 0's destination (480, 620) with openedChest's 80x70 size, mapped
    // through form.units.
    EXPECT_EQ(w.chest(2)->geometry(), w.form.units(480, 620, 80, 70));

    // The countdown's next run only stops it.
    w.table.countdownTick();
    EXPECT_FALSE(w.table.countdownRunning());
    EXPECT_EQ(w.countdown, (std::vector<bool>{true, false}));
    EXPECT_EQ(w.settled, 1);

    // The next round clears the table.
    w.table.newRound();
    EXPECT_TRUE(w.chest(2)->isHidden());
    EXPECT_FALSE(w.chest(2)->isEnabled());
    EXPECT_TRUE(w.table.view().LbProp->isHidden());
}

TEST(ChestWindow, OtherWinnersChestsOpenByThemselves) {
    ChestWindow w;
    w.chance = {0.75};  // 3
    props::ScoreInfo info;
    info.results[2] = {"对家", ""};
    info.propBonus[2] = 300;
    w.table.start(info, 2);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(w.chest(i)->isHidden()) << i;
        EXPECT_FALSE(w.table.view().chestClickable(i)) << i;
    }
    // Only the own seat may choose, so this click starts no flight.
    QTest::mouseClick(w.chest(3), Qt::LeftButton);
    EXPECT_TRUE(w.pauses.empty());
    w.table.countdownTick();
    w.table.countdownTick();
    EXPECT_TRUE(w.pauses.empty());
    EXPECT_EQ(w.table.view().LbProp->text(), "请等待玩家打开宝箱\n3");
    // The third tick opens the chest without a click, and its five pauses follow.
    w.table.countdownTick();
    EXPECT_EQ(w.pauses.size(), 5u);
    ASSERT_TRUE(pumpUntil([&] { return w.settled > 0; }));
    EXPECT_EQ(w.chat, (std::vector<std::string>{"对家300金币"}));
    // Seat 2's destination is (480, 40).
    EXPECT_EQ(w.chest(3)->geometry(), w.form.units(480, 40, 80, 70));
}

TEST(ChestWindow, UnloadDuringAFlightEndsTheRoundWithoutSettling) {
    ChestWindow w;
    // Unloading from inside the second pause stops the flight there. Nothing follows: no
    // animation, no count-up and no settling.
    w.table.view().wait = [&](int ms) {
        w.pauses.push_back(ms);
        if (w.pauses.size() == 2)
            w.table.unload();
    };
    w.table.start(ownWin(), 2);
    QTest::mouseClick(w.chest(0), Qt::LeftButton);
    EXPECT_EQ(w.pauses.size(), 2u);
    EXPECT_TRUE(w.gif.empty());
    EXPECT_FALSE(w.table.view().TimerProp->isActive());
    pumpUntil([] { return false; }, 20);
    EXPECT_EQ(w.settled, 0);
    EXPECT_EQ(w.table.view().chestCount(), 1);
    EXPECT_TRUE(w.table.view().LbProp->isHidden());
}

TEST(ChestWindow, PluginNoticeHidesAfterItsTicks) {
    ChestWindow w;
    // The rectangle is given as width, height, x and y, as the units(400, 500, 160, 30) check
    // shows. 11 is the point size and 0x0000FF the blue text colour.
    w.table.showNotice("购买成功", {160, 30, 400, 500}, {1, 2, 11, 0x0000FF, 1});
    QLabel* label = w.table.view().LbProp;
    EXPECT_EQ(label->text(), "购买成功");
    EXPECT_EQ(label->geometry(), w.form.units(400, 500, 160, 30));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(label->font().pointSize(), 11);
    EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
    // The notice hides by itself once its ticks have run, and its text is cleared.
    ASSERT_TRUE(pumpUntil([&] { return label->isHidden(); }));
    EXPECT_EQ(label->text(), "");
}

}  // namespace
}  // namespace vexal
