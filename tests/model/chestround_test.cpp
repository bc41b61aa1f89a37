// The treasure-chest round's decisions: who gets chests, the countdown's edges, the reveal's moves,
// the counted-up prize lines and the notice label's geometry.
#include "model/chestround.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <set>

namespace vexal {
namespace {

// Chance as a list of numbers handed out in order (then 0).
struct Chance {
    std::deque<double> values;
    double operator()() {
        if (values.empty())
            return 0;
        const double v = values.front();
        values.pop_front();
        return v;
    }
};

// Lays 15 chests out as three groups of five in a grid, with x = 100 + 60 × (i % 5) and y = 150 +
// 100 × (i / 5). For example, chest 3 sits at (280, 150), which is where the move in the click
// test starts.
ChestPlaces places() {
    ChestPlaces p;
    for (int i = 0; i < 15; ++i)
        p.chests.push_back({100 + 60 * (i % 5), 150 + 100 * (i / 5)});
    // The centre and the closed and opened sizes below give the reveal's two targets. The flight
    // ends at the centre less half the closed size, (487, 280). The opened chest is placed at the
    // centre less half the opened size, (477, 270).
    p.revealCentre = {512, 300};
    // Seat 0's destination (480, 600) is where the count-up test expects the own chest's last move
    // to end.
    p.seatDestinations = {{{480, 600}, {40, 300}, {480, 40}, {900, 300}}};
    p.labelAnchor = {512, 200};
    // This is the reveal timer's interval, which the click test expects back as the Timer's
    // intervalMs of 80.
    p.tickMillis = 80;
    // The count-up takes this many timer ticks. With 3, a 1500 prize shows 500, then 1000, then
    // 1500, and an 80 prize shows 26, then 53, then 80.
    p.steps = 3;
    p.closed = {50, 40};
    p.opened = {70, 60};
    return p;
}

template <typename T>
std::vector<T> all(const ChestChanges& changes) {
    // Keeps every change holding alternative T, in the order the model emitted them.
    std::vector<T> found;
    for (const ChestChange& c : changes)
        if (const T* t = std::get_if<T>(&c))
            found.push_back(*t);
    return found;
}

template <typename T>
bool has(const ChestChanges& changes) {
    return !all<T>(changes).empty();
}

bool anyCaption(const ChestChanges& changes, const std::string& text) {
    // Looks at every Label change, not just the last, because one tick can emit several captions.
    for (const chest::Label& l : all<chest::Label>(changes))
        if (l.label.text == text)
            return true;
    return false;
}

std::string lastCaption(const ChestChanges& changes) {
    const auto labels = all<chest::Label>(changes);
    // Returns "(none)" when no Label was emitted, so a failing comparison prints something
    // readable instead of an empty string.
    return labels.empty() ? std::string("(none)") : labels.back().label.text;
}

using Results = std::array<ChestSeatResult, 4>;

struct Round {
    // The default chance list is empty, so every draw returns 0. The places are set before any
    // call, because start relies on them for positions and sizes.
    explicit Round(std::deque<double> chance = {}, ChestPlaces p = places()) : model(Chance{std::move(chance)}) {
        model.setPlaces(p);
    }
    ChestRoundModel model;
};

TEST(ChestRoundStart, WhoGetsWhichChests) {
    struct Case {
        const char* what;
        Results results;
        std::deque<double> chance;
        std::set<int> clickable;
        std::set<int> shownOnly;  // shown, not clickable
        // The pre-chosen chest for each seat, or -1 where none was drawn.
        std::array<int, 4> chosen;
        std::string caption;
    };
    const std::vector<Case> cases = {
        {"own win", {{{"我", "", 100}, {}, {}, {}}}, {}, {0, 1, 2, 3, 4}, {}, {-1, -1, -1, -1}, "请选择一个宝箱打开\n5"},
        {"own win with extra lines only", {{{"", "再来一次", 0}, {}, {}, {}}}, {}, {0, 1, 2, 3, 4}, {},
         {-1, -1, -1, -1}, "请选择一个宝箱打开\n5"},
        // The own player comes first: the other winners get no chests of their own.
        {"own and another win", {{{"我", "", 100}, {}, {"丙", "", 50}, {}}}, {0.9}, {0, 1, 2, 3, 4}, {},
         {-1, -1, -1, -1}, "请选择一个宝箱打开\n5"},
        // Each other winner takes the next group, with a chest chosen for it beforehand:
        // 0.1 × 4 rounds to 0, 0.9 × 4 to 4, 0.6 × 4 to 2.
        {"two others win", {{{}, {"乙", "", 10}, {}, {"丁", "", 20}}}, {0.1, 0.9}, {},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {-1, 0, -1, 9}, "请等待其他玩家打开宝箱\n5"},
        {"three others win", {{{}, {"乙", "", 10}, {"丙", "x", 0}, {"丁", "", 20}}}, {0.6, 0.0, 0.99}, {},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, {-1, 2, 5, 14}, "请等待其他玩家打开宝箱\n5"},
    };
    // Seats with an empty result do not win. Winners take the groups of five in seat order. For
    // "three others win", 0.6 × 4 rounds to 2 in group 0, 0.0 gives 5 in group 1, and 0.99 × 4
    // rounds to 4, giving 14 in group 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Round r(c.chance);
        // The second argument is the plug-in state. State 2 offers chests. State 1 is tested below
        // as having none on offer.
        const ChestChanges out = r.model.start(c.results, 2);
        std::set<int> clickable, shownOnly;
        // Sorts each Show by its clickable flag, and checks that it is placed at that chest's grid
        // point.
        for (const chest::Show& s : all<chest::Show>(out)) {
            (s.clickable ? clickable : shownOnly).insert(s.index);
            EXPECT_EQ(s.at, places().chests[static_cast<size_t>(s.index)]);
        }
        EXPECT_EQ(clickable, c.clickable);
        EXPECT_EQ(shownOnly, c.shownOnly);
        EXPECT_EQ(r.model.chosen(), c.chosen);
        EXPECT_EQ(lastCaption(out), c.caption);
        // Every case with a winner starts the countdown at 5 and emits no Settle.
        EXPECT_TRUE(r.model.countdownRunning());
        EXPECT_EQ(r.model.countdown(), 5);
        ASSERT_TRUE(has<chest::Countdown>(out));
        EXPECT_TRUE(all<chest::Countdown>(out).back().running);
        EXPECT_FALSE(has<chest::Settle>(out));
    }
}

// With all four results empty, start settles at once. It shows no chests, runs no countdown and
// leaves the label hidden.
TEST(ChestRoundStart, NobodyWinsSettlesAtOnce) {
    Round r;
    const ChestChanges out = r.model.start(Results{}, 2);
    EXPECT_TRUE(has<chest::Settle>(out));
    EXPECT_FALSE(has<chest::Show>(out));
    EXPECT_FALSE(r.model.countdownRunning());
    EXPECT_FALSE(r.model.label().shown);
}

TEST(ChestRoundStart, NoticeIsCentredOnTheAnchorAndSizedByItsText) {
    struct Case {
        Results results;
        int width;
    };
    // Nine double-byte characters: 18 columns; eleven: 22.
    for (const Case& c : {Case{{{{"我", "", 1}, {}, {}, {}}}, 18 * 14}, Case{{{{}, {"乙", "", 1}, {}, {}}}, 22 * 14}}) {
        // The single draw is used only by the case where another seat wins, to pre-choose its
        // chest.
        Round r({0.5});
        r.model.start(c.results, 2);
        const ChestLabel& l = r.model.label();
        EXPECT_EQ(l.width, c.width);
        EXPECT_EQ(l.height, 50);
        // The label is centred on the anchor's x, so a 252-wide label gets left = 512 − 126 = 386.
        EXPECT_EQ(l.left, 512 - c.width / 2);
        EXPECT_EQ(l.top, 200);
        EXPECT_EQ(l.colour, 0xFF0000u);
        EXPECT_EQ(l.alignment, 1);
        EXPECT_TRUE(l.shown);
    }
}

// The countdown, tick by tick: the caption it shows and the tick on which the chests open.
TEST(ChestRoundCountdown, OpensOnTime) {
    struct Case {
        const char* what;
        Results results;
        std::deque<double> chance;
        std::vector<std::string> captions;  // after ticks 1, 2, ...
        // The tick on which the chests open, counted from 1. A Timer change on that tick marks the
        // reveal.
        size_t revealTick;                  // 1-based
        std::array<int, 4> chosen;
    };
    const std::vector<Case> cases = {
        // Not a winner: the chests chosen beforehand open when the countdown reaches 2.
        {"others only",
         {{{}, {"乙", "", 10}, {}, {}}},
         {0.3},
         {"请等待玩家打开宝箱\n4", "请等待玩家打开宝箱\n3", "请等待玩家打开宝箱\n2"},
         3,
         {-1, 1, -1, -1}},
        // A winner who never clicks gets a chest by chance when it runs out: 0.8 × 4 rounds to 3.
        {"own win, no click",
         {{{"我", "", 10}, {}, {}, {}}},
         {0.8},
         {"请选择一个宝箱打开\n4", "请选择一个宝箱打开\n3", "请选择一个宝箱打开\n2", "请选择一个宝箱打开\n1",
          "请选择一个宝箱打开\n0"},
         5,
         {3, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Round r(c.chance);
        r.model.start(c.results, 2);
        for (size_t tick = 1; tick <= c.captions.size(); ++tick) {
            SCOPED_TRACE(tick);
            const ChestChanges out = r.model.countdownTick();
            EXPECT_TRUE(anyCaption(out, c.captions[tick - 1])) << "last caption " << lastCaption(out);
            // A Timer change is taken as the start of the reveal animation.
            const bool revealed = has<chest::Timer>(out);
            EXPECT_EQ(revealed, tick == c.revealTick);
            // The countdown keeps running on every tick before the reveal tick and stops on that
            // tick.
            EXPECT_EQ(r.model.countdownRunning(), tick < c.revealTick);
        }
        EXPECT_EQ(r.model.chosen(), c.chosen);
        EXPECT_TRUE(r.model.revealing());
        // Stopped: a further tick changes nothing.
        EXPECT_TRUE(r.model.countdownTick().empty());
    }
}

TEST(ChestRoundCountdown, AnOwnChoiceStopsItWithoutASecondReveal) {
    // The 0.99 draw goes unused, because the own click picks chest 1 before the countdown runs
    // out.
    Round r({0.99});
    r.model.start({{{"我", "", 10}, {}, {}, {}}}, 2);
    r.model.countdownTick();
    // The click itself starts the reveal, which is why it carries a Timer.
    ASSERT_TRUE(has<chest::Timer>(r.model.click(1)));
    const ChestChanges out = r.model.countdownTick();
    EXPECT_FALSE(r.model.countdownRunning());
    // The next tick only stops the countdown, with a single non-running Countdown and no Move. The
    // chest already on its way is not flown a second time.
    ASSERT_EQ(all<chest::Countdown>(out).size(), 1u);
    EXPECT_FALSE(all<chest::Countdown>(out)[0].running);
    EXPECT_FALSE(has<chest::Move>(out));
    EXPECT_EQ(r.model.chosen()[0], 1);
}

TEST(ChestRoundClick, RevealsTheClickedChestOnce) {
    Round r;
    r.model.start({{{"我", "", 90}, {}, {}, {}}}, 2);
    // Chest 3 lies in the own group of chests 0 to 4.
    const ChestChanges out = r.model.click(3);
    EXPECT_EQ(r.model.chosen()[0], 3);
    EXPECT_TRUE(r.model.ownChoiceMade());

    // The group's other chests go first, then the chosen one flies in five equal steps to the
    // centre (less half its closed size), 37 ms after each, then it is hidden for the animation.
    std::vector<int> hiddenBeforeMoving;
    for (const ChestChange& c : out) {
        if (std::holds_alternative<chest::Move>(c))
            break;
        if (const auto* h = std::get_if<chest::Hide>(&c))
            hiddenBeforeMoving.push_back(h->index);
    }
    EXPECT_EQ(hiddenBeforeMoving, (std::vector<int>{0, 1, 2, 4}));
    const auto moves = all<chest::Move>(out);
    ASSERT_EQ(moves.size(), 5u);
    // From (280, 150) to (487, 280).
    const std::vector<ChestPoint> expected = {{321, 176}, {362, 202}, {404, 228}, {445, 254}, {487, 280}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(moves[i].index, 3);
        EXPECT_EQ(moves[i].to, expected[i]) << i;
    }
    const auto pauses = all<chest::Pause>(out);
    ASSERT_EQ(pauses.size(), 5u);
    for (const chest::Pause& p : pauses)
        EXPECT_EQ(p.ms, 37);
    // The chosen chest is the last one hidden, after its flight.
    EXPECT_EQ(all<chest::Hide>(out).back().index, 3);
    ASSERT_EQ(all<chest::ShowGif>(out).size(), 1u);
    EXPECT_TRUE(all<chest::ShowGif>(out)[0].on);
    ASSERT_EQ(all<chest::Timer>(out).size(), 1u);
    EXPECT_TRUE(all<chest::Timer>(out)[0].running);
    EXPECT_EQ(all<chest::Timer>(out)[0].intervalMs, 80);

    // A second own click yields nothing once a choice is made.
    EXPECT_TRUE(r.model.click(2).empty());
}

TEST(ChestRoundClick, ChestsNotOfferedAndOtherStates) {
    {
        // The other seats' chests are shown, not offered.
        Round r({0.5});
        r.model.start({{{}, {"乙", "", 10}, {}, {}}}, 2);
        // Chest 1 belongs to seat 1's group, which is only shown to this player, so clicking it
        // does nothing.
        EXPECT_TRUE(r.model.click(1).empty());
        EXPECT_FALSE(r.model.ownChoiceMade());
    }
    {
        // Without chests on offer (plug-in state 1) a click unloads the chest images.
        Round r;
        r.model.start({{{"我", "", 90}, {}, {}, {}}}, 1);
        const ChestChanges out = r.model.click(0);
        EXPECT_TRUE(has<chest::Unload>(out));
        EXPECT_FALSE(has<chest::Move>(out));
    }
}

TEST(ChestRoundReveal, PreChosenChestsOfEveryOtherWinnerFlyInTurn) {
    // 0.0 × 4 picks offset 0 in group 0. A value just under 1, times 4, rounds to 4 in group 1,
    // which is chest 9.
    Round r({0.0, 1.0 - 1e-9});  // chests 0 and 9
    r.model.start({{{}, {"乙", "", 10}, {"丙", "", 20}, {}}}, 2);
    ChestChanges out;
    // Three ticks take the countdown from 5 to 2, the tick on which the pre-chosen chests fly.
    for (int i = 0; i < 3; ++i)
        out = r.model.countdownTick();
    std::vector<int> order;
    // Folds the five consecutive moves of one chest into a single entry, so the order shows whole
    // flights.
    for (const chest::Move& m : all<chest::Move>(out))
        if (order.empty() || order.back() != m.index)
            order.push_back(m.index);
    EXPECT_EQ(order, (std::vector<int>{0, 9}));
    std::set<int> hidden;
    for (const chest::Hide& h : all<chest::Hide>(out))
        hidden.insert(h.index);
    // Both groups are hidden in full: the unchosen chests, and each chosen one after its flight.
    EXPECT_EQ(hidden, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(ChestRoundCountUp, LinesCountUpToTheExactPrizes) {
    ChestPlaces p = places();
    Round r({}, p);
    // A '|' in the extra text splits it into separate lines, which are appended after the prize
    // lines. A seat with only extra text adds no prize line.
    const Results results = {{{"甲", "", 1500}, {}, {"Bob", "", 80}, {"丙", "额外奖励一|第二行", 0}}};
    r.model.start(results, 2);
    // Chest 4 is in the own group, so this click starts the reveal and the count-up.
    const ChestChanges revealed = r.model.click(4);
    // Amounts right-aligned to the four digits of the largest prize.
    EXPECT_EQ(lastCaption(revealed), "甲   0金币\nBob   0金币");
    // A third of each prize per tick, truncated: 80 / 3 gives 26, and 160 / 3 gives 53.
    EXPECT_EQ(lastCaption(r.model.timerTick()), "甲 500金币\nBob  26金币");
    EXPECT_EQ(lastCaption(r.model.timerTick()), "甲1000金币\nBob  53金币");
    // The third tick, matching steps = 3, ends the reveal with the exact amounts.
    const ChestChanges last = r.model.timerTick();
    EXPECT_FALSE(r.model.revealing());
    const std::string finalText = "甲1500金币\nBob  80金币\n额外奖励一\n第二行";
    EXPECT_EQ(lastCaption(last), finalText);
    std::vector<std::string> chat;
    for (const chest::ChatLine& l : all<chest::ChatLine>(last))
        chat.push_back(l.text);
    EXPECT_EQ(chat, (std::vector<std::string>{"甲1500金币", "Bob  80金币", "额外奖励一", "第二行"}));
    // The Strip holds all the final lines joined by two spaces.
    ASSERT_EQ(all<chest::Strip>(last).size(), 1u);
    EXPECT_EQ(all<chest::Strip>(last)[0].text, "甲1500金币  Bob  80金币  额外奖励一  第二行");

    // Then the animation goes, the chest opens over the centre and flies to the own seat, and the
    // round end goes on: in that order, the settling last.
    const auto gif = std::find_if(last.begin(), last.end(),
                                  [](const ChestChange& c) { return std::holds_alternative<chest::ShowGif>(c); });
    const auto open = std::find_if(last.begin(), last.end(),
                                   [](const ChestChange& c) { return std::holds_alternative<chest::Open>(c); });
    ASSERT_NE(gif, last.end());
    ASSERT_NE(open, last.end());
    EXPECT_LT(gif, open);
    EXPECT_FALSE(std::get<chest::ShowGif>(*gif).on);
    EXPECT_EQ(std::get<chest::Open>(*open).index, 4);
    // The opened 70 × 60 chest is centred on the reveal centre.
    EXPECT_EQ(std::get<chest::Open>(*open).at, (ChestPoint{512 - 35, 300 - 30}));
    const auto moves = all<chest::Move>(last);
    ASSERT_EQ(moves.size(), 5u);
    EXPECT_EQ(moves.back().to, (ChestPoint{480, 600}));
    // The final tick stops the reveal timer first and settles the round last.
    EXPECT_TRUE(std::holds_alternative<chest::Settle>(last.back()));
    EXPECT_TRUE(std::holds_alternative<chest::Timer>(last.front()));
    EXPECT_FALSE(std::get<chest::Timer>(last.front()).running);
}

TEST(ChestRoundCountUp, LabelSizes) {
    struct Case {
        const char* what;
        Results results;
        int countingWidth, countingHeight;  // while counting
        int finalHeight;
        std::string finalText;
    };
    const std::vector<Case> cases = {
        // One line: 50 high; 14 × (2 + 3 + 4) wide.
        {"one line", {{{"我", "", 100}, {}, {}, {}}}, 14 * 9, 50, 50, "我100金币"},
        // Three lines: 30 each; widest name "Alice" (5) + "12.5" (4) + 4.
        {"three lines, a broken prize",
         {{{"我", "", 12.5}, {"Alice", "", 3}, {"乙", "", 7}, {}}},
         14 * 13,
         90,
         90,
         "我12.5金币\nAlice   3金币\n乙   7金币"},
        // An extra line wider than the prize lines sets the width; it adds a line at the end.
        {"wide extra line",
         {{{"我", "恭喜获得双倍经验卡一张", 5}, {}, {}, {}}},
         14 * (22 + 4),
         50,
         50,
         "我5金币\n恭喜获得双倍经验卡一张"},
        {"extra lines only", {{{"我", "一|二|三", 0}, {}, {}, {}}}, 14 * 6, 50, 90, "一\n二\n三"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Round r;
        r.model.start(c.results, 2);
        // Chest 0 is in the own group. The label is sized for counting as soon as the reveal
        // starts.
        r.model.click(0);
        EXPECT_EQ(r.model.label().width, c.countingWidth);
        EXPECT_EQ(r.model.label().height, c.countingHeight);
        EXPECT_EQ(r.model.label().left, 512 - c.countingWidth / 2);
        // This ends after the three ticks set by steps.
        while (r.model.revealing())
            r.model.timerTick();
        EXPECT_EQ(r.model.label().text, c.finalText);
        EXPECT_EQ(r.model.label().height, c.finalHeight);
    }
}

TEST(ChestNotice, PlacedStyledAndTimedByThePlugin) {
    Round r;
    // The first list gives width, height, left and top. The second gives a timer interval, a tick
    // count, font size, colour and alignment, as the expected label below shows.
    ChestChanges out = r.model.notice("道具已使用", {200, 40, 300, 100}, {500, 3, 12, 0x00FF00, 2});
    ChestLabel expected;
    expected.text = "道具已使用";
    expected.width = 200;
    expected.height = 40;
    expected.left = 300;
    expected.top = 100;
    expected.fontSize = 12;
    expected.colour = 0x00FF00;
    expected.alignment = 2;
    expected.shown = true;
    EXPECT_EQ(r.model.label(), expected);
    ASSERT_EQ(all<chest::Timer>(out).size(), 1u);
    EXPECT_EQ(all<chest::Timer>(out)[0].intervalMs, 500);
    // With a count of 3, the first two ticks change nothing. The third tick hides and clears the
    // label and stops its timer.
    EXPECT_TRUE(r.model.timerTick().empty());
    EXPECT_TRUE(r.model.timerTick().empty());
    out = r.model.timerTick();
    EXPECT_FALSE(r.model.label().shown);
    EXPECT_EQ(r.model.label().text, "");
    ASSERT_TRUE(has<chest::Timer>(out));
    EXPECT_FALSE(all<chest::Timer>(out)[0].running);

    // Without interval or ticks the notice stays, and an earlier notice's timer stops.
    r.model.notice("甲", {10, 10, 0, 0}, {100, 5, 9, 0, 0});
    // The earlier notice's 100 ms timer is stopped when this notice, which has interval 0,
    // replaces it.
    out = r.model.notice("乙", {10, 10, 0, 0}, {0, 5, 9, 0, 0});
    ASSERT_TRUE(has<chest::Timer>(out));
    EXPECT_FALSE(all<chest::Timer>(out)[0].running);
    EXPECT_EQ(r.model.label().text, "乙");
    EXPECT_TRUE(r.model.timerTick().empty());
    EXPECT_TRUE(r.model.label().shown);
}

TEST(ChestNotice, MalformedItemsAreIgnored) {
    Round r;
    // The text must not be empty, and the place list must have exactly four numbers. Otherwise
    // nothing is emitted and the label stays hidden.
    EXPECT_TRUE(r.model.notice("", {1, 2, 3, 4}, {}).empty());
    EXPECT_TRUE(r.model.notice("x", {1, 2, 3}, {}).empty());
    EXPECT_TRUE(r.model.notice("x", {1, 2, 3, 4, 5}, {}).empty());
    EXPECT_FALSE(r.model.label().shown);
}

TEST(ChestRoundLifecycle, NewRoundAndUnloadStopTheRound) {
    for (bool unloading : {false, true}) {
        SCOPED_TRACE(unloading ? "unload" : "new round");
        Round r;
        r.model.start({{{"我", "", 90}, {}, {}, {}}}, 2);
        // Clicking first makes the reveal run, so both paths are tested mid-animation.
        r.model.click(2);
        const ChestChanges out = unloading ? r.model.unload() : r.model.newRound();
        EXPECT_TRUE(unloading ? has<chest::Unload>(out) : has<chest::HideAll>(out));
        EXPECT_FALSE(r.model.label().shown);
        EXPECT_FALSE(r.model.revealing());
        EXPECT_FALSE(r.model.countdownRunning());
        // Once stopped, neither timer's tick emits anything.
        EXPECT_TRUE(r.model.timerTick().empty());
        EXPECT_TRUE(r.model.countdownTick().empty());
    }
}

TEST(ChestText, DisplayWidth) {
    // ASCII characters count one column each and double-byte characters two: "Bob金币1" is 3 + 4 + 1
    // = 8.
    EXPECT_EQ(displayWidth("abc"), 3);
    EXPECT_EQ(displayWidth("金币"), 4);
    EXPECT_EQ(displayWidth("Bob金币1"), 8);
}

}  // namespace
}  // namespace vexal
