// The score sheet's lines from the four settlement records.
#include "model/settlementlines.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vexal {
namespace {

using Lines = std::vector<std::string>;

// Four seats, own seat bit 1; seats 0 and 2 (bits 1 and 4) called together and won.
SettlementInput ordinaryRound() {
    // Only records[0] carries the caller, partner, percentage and note fields; the other three
    // records differ only in seat bit, place and points.
    SettlementInput in;
    in.seatBits = {1, 2, 4, 8};
    in.initialCoins = {"1000金币", "2000金币", "3000金币", "4000金币"};
    // Indexed by seat: the calling pair (seats 0 and 2) takes places 1 and 2 with 80 + 70 card
    // points, and the four values sum to 200. This is the 枯 case in CallingSideLines.
    const uint8_t places[4] = {1, 3, 2, 4};
    const uint16_t points[4] = {80, 40, 70, 10};
    for (size_t r = 0; r < 4; ++r) {
        SettlementRecord& rec = in.records[r];
        rec.seatBit = in.seatBits[r];
        rec.stake = 100;
        rec.place = places[r];
        rec.cardPoints = points[r];
        rec.finalPoints = points[r];
        // Every record settles 200, as a gain for seats 0 and 2 and as a loss for seats 1 and 3.
        // The first test therefore expects coinChange {200, -200, 200, -200}.
        const bool winner = r == 0 || r == 2;
        rec.subtotalGain = rec.finalGain = winner;
        rec.subtotal = rec.finalAmount = 200;
    }
    // Caller bit 1 and partner bit 4 name seats 0 and 2. Setting both to one bit gives a hidden
    // call, and setting both to zero leaves room for a roar.
    in.records[0].callerBit = 1;
    in.records[0].partnerBit = 4;
    in.note = "系统";
    in.records[0].percentage = 5;
    return in;
}

// Finds the first line equal to the whole string, or returns -1.
int indexOf(const Lines& lines, const std::string& line) {
    auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
}

// rfind(prefix, 0) only tries position 0, so a match means the line starts with the prefix.
int indexStartingWith(const Lines& lines, const std::string& prefix) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0)
            return static_cast<int>(i);
    return -1;
}

TEST(SettlementSheet, OrdinaryCallWinnerColumnReadsInOrder) {
    SettlementInput in = ordinaryRound();
    // The final points are 100, 40, 60 and 0. Only seat 0's column is read in full, where "最终得分:
    // 100" follows "牌面得分: 80", so card and final points are shown apart.
    in.records[0].finalPoints = 100;
    in.records[2].finalPoints = 60;
    in.records[1].finalPoints = 40;
    in.records[3].finalPoints = 0;
    // One bomb entry for seat 0 adds one bomb row to that column, just below the calling-side
    // line.
    in.bombs[0] = {15};
    const SettlementSheet sheet = buildSettlementSheet(in);
    // The column reads: initial coins, stake, place, "朋友" at row 6, the calling-side line at row
    // 7, bombs, card and final points, total, separator and padding. After that come the note with
    // records[0].percentage ("系统" + "5%") and the total again.
    const Lines expected = {"初始：1000金币", "", "房间底金：100金币", "", "第1名", "", "朋友",
                            "枯         :×2", "八张炸弹   :×6", "", "牌面得分: 80", "", "最终得分: 100", "",
                            "总分: 200金币", "----------------", "", "", "", "系统5%", "总分: 200金币"};
    EXPECT_EQ(sheet.lists[0], expected);
    // lists[4] and lists[5] hold the short final-amount lines for seats 0 and 1.
    EXPECT_EQ(sheet.lists[4], (Lines{"", "最终分: 200金币"}));
    // A column outside the calling pair keeps row 6 blank but still shows the shared 枯 line on row
    // 7.
    EXPECT_EQ(sheet.lists[1][6], "");  // not of the calling side
    EXPECT_EQ(sheet.lists[1][7], "枯         :×2");
    EXPECT_EQ(sheet.lists[1].back(), "总分: -200金币");
    EXPECT_EQ(sheet.lists[5], (Lines{"", "最终分: -200金币"}));
    // Winning columns are red and losing ones black, both as a flag and as a colour value.
    EXPECT_TRUE(sheet.red[0]);
    EXPECT_FALSE(sheet.red[1]);
    EXPECT_EQ(sheet.colours[0], kSheetRed);
    EXPECT_EQ(sheet.colours[3], kSheetBlack);
    EXPECT_EQ(sheet.coinChange, (std::array<int64_t, 4>{200, -200, 200, -200}));
    EXPECT_EQ(sheet.gradeLines, (std::array<std::string, 4>{"200", "-200", "200", "-200"}));
}

// Traces with seats 0 and 2 as the pair. Places 1 and 2 with 120 + 80 = 200 points give 枯踹 ×4. The
// same places with 150 points give 枯 ×2, and so do places 1 and 2 for the other side. Places 1 and
// 3 with 150 + 50 = 200 give 踹 ×2, and 90 + 10 gives nothing.
TEST(SettlementSheet, CallingSideLines) {
    struct Case {
        const char* name;
        std::array<uint8_t, 4> places;
        std::array<uint16_t, 4> finalPoints;
        const char* line;  // the line after "朋友" in every column; empty when none
    };
    const Case cases[] = {
        {"first and second with all points", {1, 3, 2, 4}, {120, 0, 80, 0}, "枯踹       :×4"},
        {"first and second without all points", {1, 3, 2, 4}, {100, 50, 50, 0}, "枯         :×2"},
        {"the other side first and second", {3, 1, 4, 2}, {50, 60, 50, 40}, "枯         :×2"},
        {"no 枯 but all points", {1, 2, 3, 4}, {150, 0, 50, 0}, "踹         :×2"},
        {"nothing", {1, 2, 3, 4}, {90, 60, 10, 40}, ""},
    };
    for (const Case& c : cases) {
        SettlementInput in = ordinaryRound();
        for (size_t r = 0; r < 4; ++r) {
            in.records[r].place = c.places[r];
            in.records[r].finalPoints = c.finalPoints[r];
        }
        const SettlementSheet sheet = buildSettlementSheet(in);
        for (size_t r = 0; r < 4; ++r) {
            const Lines& col = sheet.lists[r];
            // Row 6 is the friend row in every column, so the calling-side line is always row 7,
            // blank or not.
            const int friendRow = 6;
            EXPECT_EQ(col[friendRow], (r == 0 || r == 2) ? "朋友" : "") << c.name;
            if (*c.line)
                EXPECT_EQ(col[friendRow + 1], c.line) << c.name << " column " << r;
            else
                EXPECT_EQ(col[friendRow + 1], "") << c.name << " column " << r;
        }
    }
}

TEST(SettlementSheet, HiddenCallHasNoPlacesPointsOrFriends) {
    SettlementInput in = ordinaryRound();
    // With caller and partner the same, row 4 holds 暗叫 in place of a place line: ×12 in the
    // caller's column and ×4 elsewhere.
    in.records[0].callerBit = in.records[0].partnerBit = 4;  // seat 2 called and holds both copies
    const SettlementSheet sheet = buildSettlementSheet(in);
    for (size_t r = 0; r < 4; ++r) {
        const Lines& col = sheet.lists[r];
        EXPECT_EQ(indexStartingWith(col, "第"), -1);
        EXPECT_EQ(indexStartingWith(col, "牌面得分"), -1);
        EXPECT_EQ(indexOf(col, "朋友"), -1);
        EXPECT_EQ(indexStartingWith(col, "枯"), -1);
        EXPECT_EQ(indexStartingWith(col, "踹"), -1);
        EXPECT_EQ(col[4], r == 2 ? "暗叫       :×12" : "暗叫       :×4");
    }
}

TEST(SettlementSheet, RoarLinesAndResult) {
    SettlementInput in = ordinaryRound();
    // With no caller, the roarer's column shows 吼 ×24 at row 4 and the others ×8. roarerWon
    // follows record 3's subtotalGain, as the flip below shows.
    in.records[0].callerBit = in.records[0].partnerBit = 0;
    in.records[3].roared = true;
    in.records[3].subtotalGain = true;
    const SettlementSheet sheet = buildSettlementSheet(in);
    EXPECT_TRUE(sheet.roar);
    EXPECT_EQ(sheet.roarSeat, 3);
    EXPECT_TRUE(sheet.roarerWon);
    for (size_t r = 0; r < 4; ++r) {
        EXPECT_EQ(indexOf(sheet.lists[r], r == 3 ? "吼        :×24" : "吼        :×8"), 4);
        EXPECT_EQ(indexStartingWith(sheet.lists[r], "第"), -1);
    }
    in.records[3].subtotalGain = false;
    EXPECT_FALSE(buildSettlementSheet(in).roarerWon);
}

TEST(SettlementSheet, AmountLines) {
    struct Case {
        const char* name;
        bool wealthOn;
        std::string wealth;
        bool gain;
        uint64_t subtotal, final;
        Lines expectedTail;  // from the first amount line on
    };
    // With wealthOn, a subtotal block shows the subtotal, the "财富加倍 ×" line and the final amount.
    // In the zero-loss case, with wealth off and a zero amount, only the total is shown. The note
    // line "系统5%" appears in the gain case and is blank in both loss cases.
    const Case cases[] = {
        {"wealth three", true, "3", true, 100, 300,
         {"", "---------------------", "小计： 100金币", "财富加倍 ×3", "---------------------", "总分: 300金币",
          "----------------", "", "", "", "系统5%", "总分: 300金币"}},
        {"loss of zero", false, "1", false, 0, 0,
         {"总分: 0金币", "----------------", "", "", "", "", "总分: 0金币"}},
        {"loss with wealth", true, "2", false, 50, 100,
         {"", "---------------------", "小计：- 50金币", "财富加倍 ×2", "---------------------", "总分: -100金币",
          "----------------", "", "", "", "", "总分: -100金币"}},
    };
    for (const Case& c : cases) {
        SettlementInput in = ordinaryRound();
        in.wealthOn = c.wealthOn;
        in.wealthText = c.wealth;
        in.records[0].subtotalGain = in.records[0].finalGain = c.gain;
        in.records[0].subtotal = c.subtotal;
        in.records[0].finalAmount = c.final;
        const SettlementSheet sheet = buildSettlementSheet(in);
        const Lines& col = sheet.lists[0];
        ASSERT_GE(col.size(), c.expectedTail.size()) << c.name;
        // Only the last expectedTail.size() lines are compared, so the head of the column may
        // differ per case.
        EXPECT_EQ(Lines(col.end() - static_cast<long>(c.expectedTail.size()), col.end()), c.expectedTail) << c.name;
        if (!c.gain && c.final == 0) {
            EXPECT_EQ(sheet.lists[4], (Lines{"", "最终分: 0金币"}));
            EXPECT_EQ(sheet.coinChange[0], 0);
            // A loss of zero reads "0金币" in the column but "-0" as a grade line.
            EXPECT_EQ(sheet.gradeLines[0], "-0");
        }
    }
}

TEST(SettlementSheet, CappedEscapedAndNoteAlone) {
    SettlementInput in = ordinaryRound();
    // escapedBits 2 is seat 1's own bit. It puts "逃跑玩家" four lines below that column's total, and
    // capped puts "  封顶" two lines below it.
    in.records[1].capped = true;
    in.records[1].escapedBits = 2;
    // noteAlone shows the note without its percentage. The prop bonus of 7 joins seat 0's gain of
    // 200, giving 207.
    in.noteAlone = true;
    in.propBonus[0] = 7;
    const SettlementSheet sheet = buildSettlementSheet(in);
    const Lines& col = sheet.lists[1];
    const int total = indexStartingWith(col, "总分: -200");
    ASSERT_GE(total, 0);
    EXPECT_EQ(col[static_cast<size_t>(total) + 2], "  封顶");
    EXPECT_EQ(col[static_cast<size_t>(total) + 4], "逃跑玩家");
    EXPECT_EQ(sheet.lists[0][sheet.lists[0].size() - 2], "系统");
    EXPECT_EQ(sheet.lists[0].back(), "总分: 207金币");  // the prop bonus joins a gain
    EXPECT_EQ(sheet.coinChange[0], 207);
}

// Amounts beyond any coin count (a frame carries 64 bits) stop at the largest change, either way.
TEST(SettlementSheet, HugeAmountsStopAtTheLargestCoinChange) {
    SettlementInput in = ordinaryRound();
    in.records[0].finalGain = true;
    in.records[0].finalAmount = UINT64_MAX;
    in.records[1].finalGain = false;
    in.records[1].finalAmount = uint64_t{1} << 63;
    const SettlementSheet sheet = buildSettlementSheet(in);
    // A UINT64_MAX gain that wrapped would read -1 and fail here. Both checks only ask for values
    // beyond ±9×10^18.
    EXPECT_GT(sheet.coinChange[0], int64_t{9'000'000'000'000'000'000});
    EXPECT_LT(sheet.coinChange[1], -int64_t{9'000'000'000'000'000'000});
}

TEST(SettlementSheet, BombRowsAndPropLinesKeepColumnsSideBySide) {
    SettlementInput in = ordinaryRound();
    // Two bomb entries give seat 2 two rows, and a prop text gives seat 1 its own line without the
    // trailing colour digits. The other columns are padded so "总分:" stands at the same index in
    // all four.
    in.bombs[2] = {7, 19};
    in.propTexts[1] = "宝箱奖励00000255|x";
    const SettlementSheet sheet = buildSettlementSheet(in);
    const int anchor = indexStartingWith(sheet.lists[0], "总分:");
    for (size_t r = 0; r < 4; ++r)
        EXPECT_EQ(indexStartingWith(sheet.lists[r], "总分:"), anchor) << "column " << r;
    EXPECT_NE(indexOf(sheet.lists[2], "方块五十K  :×2"), -1);
    EXPECT_NE(indexOf(sheet.lists[2], "十二张炸弹 :×14"), -1);
    EXPECT_NE(indexOf(sheet.lists[1], "宝箱奖励"), -1);
}

// A chest prize is a floating-point amount: it joins a gain to the coin, and only a gain.
TEST(SettlementSheet, APropBonusJoinsAGainAsItIs) {
    SettlementInput in = ordinaryRound();
    in.records[0].finalGain = true;
    in.records[0].finalAmount = 200;
    in.records[1].finalGain = false;
    in.records[1].finalAmount = 200;
    // Seat 0 shows 212.5 while coinChange truncates to 212. Seat 1's 40 is dropped because its
    // record is a loss.
    in.propBonus = {12.5, 40, 0, 0};
    const SettlementSheet sheet = buildSettlementSheet(in);
    EXPECT_EQ(sheet.lists[0].back(), "总分: 212.5金币");
    EXPECT_EQ(sheet.lists[4].back(), "最终分: 212.5金币");
    EXPECT_EQ(sheet.coinChange[0], 212);
    EXPECT_EQ(sheet.lists[1].back(), "总分: -200金币");
    EXPECT_EQ(sheet.coinChange[1], -200);
}

// Each prop line keeps the colour its text ends in; a piece without a colour it could be shows in
// the column's colour.
TEST(SettlementSheet, PropLinesKeepTheirOwnColours) {
    SettlementInput in = ordinaryRound();
    // Pieces are split on '|', and each piece's last eight digits are read as a decimal colour:
    // 00065280 is 0x00FF00 and 16711680 is 0xFF0000. 99999999 exceeds 0xFFFFFF, so 坏色 gets no
    // colour entry.
    in.propTexts[2] = "宝箱奖励 +300金币00065280|鲜花×216711680|坏色99999999|短0000255";
    const SettlementSheet sheet = buildSettlementSheet(in);
    const int chest = indexOf(sheet.lists[2], "宝箱奖励 +300金币");
    const int flower = indexOf(sheet.lists[2], "鲜花×2");
    const int bad = indexOf(sheet.lists[2], "坏色");
    ASSERT_GE(chest, 0);
    ASSERT_GE(flower, 0);
    ASSERT_GE(bad, 0);
    using Entry = std::pair<size_t, uint32_t>;
    // lineColours pairs a line index in the column with its colour, and only lines with a valid
    // colour are listed.
    EXPECT_EQ(sheet.lineColours[2], (std::vector<Entry>{{static_cast<size_t>(chest), 0x00FF00},
                                                        {static_cast<size_t>(flower), 0xFF0000}}));
    // "短0000255" is all colour place, holding no colour: an empty line in the column's colour.
    EXPECT_EQ(sheet.lists[2][static_cast<size_t>(bad) + 1], "");
    for (size_t r : {0u, 1u, 3u})
        EXPECT_TRUE(sheet.lineColours[r].empty()) << r;
}

TEST(SettlementSheet, AmountTextIsPlainDecimal) {
    // No exponent, no separators, and no trailing zeros on whole values.
    EXPECT_EQ(amountText(0), "0");
    EXPECT_EQ(amountText(1234567890123.0), "1234567890123");
    EXPECT_EQ(amountText(2.5), "2.5");
    EXPECT_EQ(amountText(-36), "-36");
}

}  // namespace
TEST(ScoreTerms, EveryTermANewcomerMeetsIsExplained) {
    const struct {
        const char* line;
        const char* starts;  // empty: no explanation
    } cases[] = {
        {"暗叫       :×12", "暗叫："}, {"暗叫       :×4", "暗叫："}, {"枯         :×2", "枯："},
        {"枯踹       :×4", "枯踹："},  {"踹         :×2", "踹："},   {"吼        :×24", "吼："},
        {"  封顶", "封顶："},          {"朋友", ""},                {"四张炸弹   :×2", ""},
        {"总分: 300金币", ""},         {"", ""},
    };
    // The help text must start with the term followed by "：" whatever the multiplier. It must be
    // empty for friend, bomb, total and blank lines, and non-empty exactly when a prefix is
    // expected.
    for (const auto& c : cases) {
        const std::string help = scoreTermExplanation(c.line);
        EXPECT_EQ(help.substr(0, std::string(c.starts).size()), c.starts) << c.line;
        EXPECT_EQ(help.empty(), std::string(c.starts).empty()) << c.line;
    }
}

}  // namespace vexal
