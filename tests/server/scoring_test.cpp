// Final points, winners, multipliers, amounts and capping of settled rounds.
#include <gtest/gtest.h>

#include <numeric>

#include "server/accounts.h"
#include "server/scoring.h"

namespace vexal::server {
namespace {

// Builds an ordinary round in which seat 0 calls and seat 2 is the partner, so seats 0 and 2 score
// against 1 and 3; each seat's finishing place, card points and hand points come from the
// arguments.
RoundFacts ordinary(std::array<int, 4> places, std::array<int, 4> card, std::array<int, 4> hand) {
    RoundFacts f;
    f.kind = CallKind::Ordinary;
    f.caller = 0;
    f.partner = 2;
    f.team = {0, 1, 0, 1};
    f.places = places;
    f.cardPoints = card;
    f.handPoints = hand;
    return f;
}

// Builds a one-against-three round: the given seat is alone on team 0 and the rest are team 1.
// Each seat holds 50 card points, so the places alone decide the final points.
RoundFacts lone(CallKind kind, int seat, std::array<int, 4> places) {
    RoundFacts f;
    f.kind = kind;
    f.lone = seat;
    // Only a hidden call names a caller, and there the caller is his own partner; any other kind
    // leaves both at -1.
    f.caller = kind == CallKind::Hidden ? seat : -1;
    f.partner = f.caller;
    for (int s = 0; s < 4; ++s)
        f.team[s] = s == seat ? 0 : 1;
    f.places = places;
    f.cardPoints = {50, 50, 50, 50};
    return f;
}

// Every seat gets a million coins, so coin capping never changes amounts unless a test overrides
// `coins`.
ScoringParams rich(int64_t stake = 100, int64_t wealth = 0) {
    ScoringParams p;
    p.stake = stake;
    p.wealth = wealth;
    p.coins = {1'000'000, 1'000'000, 1'000'000, 1'000'000};
    return p;
}

// Each case fixes the final points and per-seat amounts. The loop also checks that points always
// total 200, amounts sum to zero, a seat wins exactly when its amount is positive, and no seat is
// capped.
TEST(Scoring, WinnersMultipliersAndAmounts) {
    struct Case {
        const char* name;
        RoundFacts facts;
        ScoringParams params;
        std::array<int, 4> finalPoints;
        std::array<int64_t, 4> amounts;
        bool ku, kuChuai, chuai;
    };
    // Bombs multiply 2 x 6 x 2 = 24, so the plain case's 100 per seat becomes the 2400 expected
    // below.
    RoundFacts bombs = ordinary({1, 2, 3, 4}, {40, 60, 30, 40}, {0, 0, 0, 30});
    bombs.bombs[1] = {11, 15, 6};  // bomb of 4 x2, bomb of 8 x6, mixed 5-10-K nothing
    bombs.bombs[2] = {8};          // suited 5-10-K x2
    // Bit 0x01 marks seat 0 as escaped. Its side then loses even with 110 + 30 points.
    ScoringParams escaped = rich();
    escaped.escapedBits = 0x01;
    // First case traced: last place seat 3 gives its 40 card points to seat 0 (40 + 40 = 80) and
    // its 30 hand points also reach seat 0, giving 110. Side 0+2 has 140, which is more than 100,
    // so it wins at the stake of 100. In the hidden case the lone caller gains 3 x 400; in the
    // roar case each opponent pays 800.
    const Case cases[] = {
        {"more than 100 wins; last hands its points to first, hand points to the other side",
         ordinary({1, 2, 3, 4}, {40, 60, 30, 40}, {0, 0, 0, 30}), rich(), {110, 60, 30, 0},
         {100, -100, 100, -100}, false, false, false},
        {"枯", ordinary({1, 3, 2, 4}, {50, 20, 60, 30}, {0, 20, 0, 20}), rich(), {120, 20, 60, 0},
         {200, -200, 200, -200}, true, false, false},
        {"枯踹", ordinary({1, 3, 2, 4}, {100, 0, 100, 0}, {0, 0, 0, 0}), rich(), {100, 0, 100, 0},
         {400, -400, 400, -400}, false, true, false},
        {"踹", ordinary({1, 2, 3, 4}, {120, 0, 80, 0}, {0, 0, 0, 0}), rich(), {120, 0, 80, 0},
         {200, -200, 200, -200}, false, false, true},
        {"100 each: the side of the first place wins", ordinary({2, 1, 3, 4}, {20, 60, 30, 40}, {0, 0, 0, 50}),
         rich(), {70, 100, 30, 0}, {-100, 100, -100, 100}, false, false, false},
        {"hidden call won", lone(CallKind::Hidden, 0, {1, 2, 3, 4}), rich(), {100, 50, 50, 0},
         {1200, -400, -400, -400}, false, false, false},
        {"hidden call lost", lone(CallKind::Hidden, 0, {2, 1, 3, 4}), rich(), {50, 100, 50, 0},
         {-1200, 400, 400, 400}, false, false, false},
        {"roar won", lone(CallKind::Roar, 1, {2, 1, 3, 4}), rich(), {50, 100, 50, 0},
         {-800, 2400, -800, -800}, false, false, false},
        {"bombs multiply", bombs, rich(), {110, 60, 30, 0}, {2400, -2400, 2400, -2400}, false, false, false},
        {"wealth doubling", ordinary({1, 2, 3, 4}, {40, 60, 30, 40}, {0, 0, 0, 30}), rich(100, 3),
         {110, 60, 30, 0}, {300, -300, 300, -300}, false, false, false},
        {"a side with an escaped player loses", ordinary({1, 2, 3, 4}, {40, 60, 30, 40}, {0, 0, 0, 30}),
         escaped, {110, 60, 30, 0}, {-100, 100, -100, 100}, false, false, false},
    };
    for (const Case& c : cases) {
        Scoring s = scoreRound(c.facts, c.params);
        int sumPoints = 0;
        int64_t sumAmounts = 0;
        for (int seat = 0; seat < 4; ++seat) {
            EXPECT_EQ(s.seats[seat].finalPoints, c.finalPoints[seat]) << c.name << " seat " << seat;
            EXPECT_EQ(s.seats[seat].amount, c.amounts[seat]) << c.name << " seat " << seat;
            EXPECT_EQ(s.seats[seat].winner, c.amounts[seat] > 0) << c.name << " seat " << seat;
            EXPECT_FALSE(s.seats[seat].capped) << c.name;
            sumPoints += s.seats[seat].finalPoints;
            sumAmounts += s.seats[seat].amount;
        }
        EXPECT_EQ(sumPoints, 200) << c.name;
        EXPECT_EQ(sumAmounts, 0) << c.name;
        EXPECT_EQ(s.ku, c.ku) << c.name;
        EXPECT_EQ(s.kuChuai, c.kuChuai) << c.name;
        EXPECT_EQ(s.chuai, c.chuai) << c.name;
    }
}

// The roarer's calling factor is 24 against 8 for each opponent. Times stake 10 and bomb factor 4
// that makes 960, and wealth 2 doubles it in the total.
TEST(Scoring, SubtotalIsStakeTimesCallingKuAndBombsBeforeWealth) {
    RoundFacts f = lone(CallKind::Roar, 1, {2, 1, 3, 4});
    f.bombs[3] = {14};  // a bomb of 7 cards, x4
    Scoring s = scoreRound(f, rich(10, 2));
    EXPECT_EQ(s.bombFactor, 4);
    EXPECT_EQ(s.seats[1].callingFactor, 24);
    EXPECT_EQ(s.seats[1].subtotal, 10 * 24 * 4);
    EXPECT_EQ(s.seats[1].total, 10 * 24 * 4 * 2);
    EXPECT_EQ(s.seats[0].subtotal, 10 * 8 * 4);
}

// Capping limits what a loser pays to the coins it holds, and shrinks the winners' gains to match.
// Every seat whose amount changed is flagged.
TEST(Scoring, CappingKeepsTheTableZeroSumAndMarksEveryChangedSeat) {
    struct Case {
        const char* name;
        RoundFacts facts;
        std::array<int64_t, 4> coins;
        std::array<int64_t, 4> amounts;
        std::array<bool, 4> capped;
    };
    // With one loser short, seat 1 pays only its 30 coins and seat 3 pays the full 100. The 130 is
    // split 65 and 65 between the winners, and only seat 3 stays uncapped.
    const Case cases[] = {
        // The lone loser holds 500 of 1200: each winner gets a third, one odd coin each to the best placed.
        {"hidden call lost with too few coins", lone(CallKind::Hidden, 0, {4, 1, 2, 3}), {500, 0, 0, 0},
         {-500, 167, 167, 166}, {true, true, true, true}},
        {"one loser short", ordinary({1, 2, 3, 4}, {40, 60, 30, 40}, {0, 0, 0, 30}), {0, 30, 0, 1000},
         {65, -30, 65, -100}, {true, true, true, false}},
        {"a loser with no coins at all", ordinary({1, 2, 3, 4}, {40, 60, 30, 40}, {0, 0, 0, 30}), {0, 0, 0, 0},
         {0, 0, 0, 0}, {true, true, true, true}},
        {"enough coins: nothing capped", ordinary({1, 2, 3, 4}, {40, 60, 30, 40}, {0, 0, 0, 30}), {0, 100, 0, 100},
         {100, -100, 100, -100}, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        ScoringParams p = rich();
        p.coins = c.coins;
        Scoring s = scoreRound(c.facts, p);
        int64_t sum = 0;
        for (int seat = 0; seat < 4; ++seat) {
            EXPECT_EQ(s.seats[seat].amount, c.amounts[seat]) << c.name << " seat " << seat;
            EXPECT_EQ(s.seats[seat].capped, c.capped[seat]) << c.name << " seat " << seat;
            sum += s.seats[seat].amount;
        }
        EXPECT_EQ(sum, 0) << c.name;
    }
}

// Types up to 6 multiply by 1, 7 through 13 by 2, and 14, 15, 18 and 19 by 4, 6, 12 and 14. Levels
// match score / 10 + 1 with a floor of 1 and a ceiling of 40: 389 gives 39, and 390 and above give
// 40.
TEST(Scoring, BombMultipliersAndLevels) {
    const std::pair<PlayType, int64_t> bombs[] = {{1, 1},  {5, 1},  {6, 1},  {7, 2},  {10, 2}, {11, 2},
                                                  {13, 2}, {14, 4}, {15, 6}, {18, 12}, {19, 14}};
    for (auto [type, factor] : bombs)
        EXPECT_EQ(bombMultiplier(type), factor) << type;
    const std::pair<int64_t, int> levels[] = {{-5, 1}, {0, 1}, {9, 1}, {10, 2}, {389, 39}, {390, 40}, {100000, 40}};
    for (auto [score, level] : levels)
        EXPECT_EQ(levelOfScore(score), level) << score;
}

// Twenty type-19 bombs per seat is 14 to the 80th power. The test checks only the sign, the
// roarer's exact threefold share and the zero sum, not the magnitude.
TEST(Scoring, HugeMultipliersStayExactAndZeroSum) {
    RoundFacts f = lone(CallKind::Roar, 2, {2, 3, 1, 4});
    for (int s = 0; s < 4; ++s)
        f.bombs[s] = std::vector<PlayType>(20, 19);  // x14 eighty times: far beyond 64 bits
    ScoringParams p = rich(1'000'000'000, 1000);
    // Coins at INT64_MAX keep coin capping out of the way, so only multiplier arithmetic is
    // exercised.
    p.coins = {INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX};
    Scoring s = scoreRound(f, p);
    EXPECT_GT(s.seats[2].amount, 0);
    EXPECT_EQ(s.seats[2].amount, 3 * -s.seats[0].amount);
    EXPECT_EQ(s.seats[0].amount + s.seats[1].amount + s.seats[2].amount + s.seats[3].amount, 0);
}

// A nonzero cap bounds the multiplier each seat plays against any one opponent. A cap of 0 leaves
// amounts unchanged.
TEST(Scoring, TheRoomsMultiplierCapBoundsEverySeatAgainstOneOpponent) {
    struct Case {
        const char* name;
        RoundFacts facts;
        int64_t cap;
        std::array<int64_t, 4> amounts;
        bool bit;
    };
    RoundFacts bombs = ordinary({1, 2, 3, 4}, {40, 60, 30, 40}, {0, 0, 0, 30});
    // Together 12, so a cap of 12 changes nothing while a cap of 5 turns 1200 into 500.
    bombs.bombs[1] = {11, 15};  // x2 x6
    RoundFacts roar = lone(CallKind::Roar, 2, {2, 3, 1, 4});
    // Each opponent plays the roarer at 8 x 2 = 16, and the roarer collects from all three. With a
    // cap of 10 that is 1000 from each, 3000 in all.
    roar.bombs[0] = {11};  // x2: x16 for each of the three, x48 for the roarer
    // Each opponent faces the hidden caller at x4 and the caller collects x12. A cap of 3 cuts
    // this to 300 each and 900 for the caller.
    RoundFacts hidden = lone(CallKind::Hidden, 1, {2, 1, 3, 4});
    const Case cases[] = {
        {"no cap", bombs, 0, {1200, -1200, 1200, -1200}, false},
        {"cap above the multiplier", bombs, 12, {1200, -1200, 1200, -1200}, false},
        {"cap below it", bombs, 5, {500, -500, 500, -500}, true},
        {"roar: each of the three capped, the roarer the sum of theirs", roar, 10, {-1000, -1000, 3000, -1000}, true},
        {"roar below the cap", roar, 16, {-1600, -1600, 4800, -1600}, false},
        {"hidden call: x4 each against the caller's x12", hidden, 3, {-300, 900, -300, -300}, true},
    };
    for (const Case& c : cases) {
        ScoringParams p = rich();
        p.multiplierCap = c.cap;
        const Scoring s = scoreRound(c.facts, p);
        EXPECT_EQ(s.multiplierCapped, c.bit) << c.name;
        int64_t sum = 0;
        for (int seat = 0; seat < 4; ++seat) {
            EXPECT_EQ(s.seats[seat].amount, c.amounts[seat]) << c.name << " seat " << seat;
            // The sheet's 封顶 line shows for every seat the cap changed.
            EXPECT_EQ(s.seats[seat].capped, c.bit) << c.name << " seat " << seat;
            sum += s.seats[seat].amount;
        }
        EXPECT_EQ(sum, 0) << c.name;
    }
}

}  // namespace
}  // namespace vexal::server
