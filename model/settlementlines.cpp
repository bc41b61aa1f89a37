/*
 * Builds the text of one round's score sheet from four settlement records, one per relative seat.
 * The result holds eight string lists (the first four are detail columns, the last four are result
 * boxes), plus each column's colour, per-line prop colours, win flags and signed coin changes.
 * buildSettlementSheet appends to all four columns stage by stage: starting coins, stake and
 * place, prop lines, the call or roar multiplier, bombs, points, subtotal and total, and the final
 * amount. It pads the prop and bomb stages and writes empty lines where a seat has no entry, so
 * rows line up across columns. The helpers split prop text, parse a multiplier and test a side's
 * places.
 */
#include "model/settlementlines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

namespace vexal {

namespace {

using Lines = std::vector<std::string>;

// A seat's coin change from a settled amount: a frame can carry amounts no coin count holds
// (up to 2^64), so the change stops at the largest count instead of wrapping.
int64_t wholeCoins(double amount) {
    constexpr double kMost = 9.2e18;  // below 2^63, exact in a double
    // Written as a negated comparison so that NaN, zero and negative amounts all give 0 coins.
    if (!(amount > 0))
        return 0;
    return amount >= kMost ? static_cast<int64_t>(kMost) : static_cast<int64_t>(amount);
}

// Byte offsets of each UTF-8 character start.
std::vector<size_t> characterStarts(const std::string& s) {
    std::vector<size_t> starts;
    // A byte starts a character unless its top two bits are 10, which marks a UTF-8 continuation
    // byte; for example "a中" gives starts {0, 1}.
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    return starts;
}

// The colour a prop piece ends in: eight decimal digits of 0xRRGGBB; none when they are not.
std::optional<uint32_t> propColour(const std::string& digits) {
    // Exactly eight characters are needed; shorter or longer tails give no colour, and the line is
    // still kept uncoloured.
    if (digits.size() != 8)
        return std::nullopt;
    uint32_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Eight digits reach at most 99999999, so the value cannot overflow a uint32_t.
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    // Only values up to 16777215 (0xFFFFFF) are colours; "16711680" gives 0xFF0000 and "99999999"
    // gives none.
    if (value > 0xFFFFFF)
        return std::nullopt;
    return value;
}

// A prop piece: its last eight characters are a colour; what comes before them is a line, in that
// colour when it is one.
void propLines(const std::string& text, Lines& column, int& added, std::vector<std::pair<size_t, uint32_t>>& colours) {
    if (text.empty())
        return;
    size_t from = 0;
    // Using <= lets a final piece after the last bar be read; a trailing bar yields an empty
    // piece, which adds nothing.
    while (from <= text.size()) {
        size_t bar = text.find('|', from);
        if (bar == std::string::npos)
            bar = text.size();
        const std::string piece = text.substr(from, bar - from);
        const std::vector<size_t> starts = characterStarts(piece);
        // Pieces of fewer than eight characters are dropped entirely, with no line and no count.
        if (starts.size() > 7) {
            // The cut is counted in characters rather than bytes, so multibyte text before the
            // colour stays whole; "Bonus16711680" gives the line "Bonus" in 0xFF0000.
            const size_t cut = starts[starts.size() - 8];
            // column.size() is taken before the push below, so it is the index the new line will
            // have.
            if (const std::optional<uint32_t> colour = propColour(piece.substr(cut)))
                colours.emplace_back(column.size(), *colour);
            column.push_back(piece.substr(0, cut));
            ++added;
        }
        from = bar + 1;
    }
}

int64_t wholeNumber(const std::string& text, int64_t fallback) {
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // Only text with no leading digits at all falls back; "3x" still reads as 3, because strtoll
    // stops at the first non-digit.
    if (end == text.c_str())
        return fallback;
    return v;
}

bool sideFinishedFirstAndSecond(const std::array<SettlementRecord, 4>& recs, const std::array<bool, 4>& side) {
    int members = 0;
    for (size_t r = 0; r < 4; ++r) {
        if (!side[r])
            continue;
        ++members;
        // Any member placed third or worse fails the test; the side must also have exactly two
        // members, so places 1 and 2 pass and places 1 and 3 do not.
        if (recs[r].place >= 3)
            return false;
    }
    return members == 2;
}

// Sums finalPoints over the side's seats; the callers compare the sum against 200.
int sidePoints(const std::array<SettlementRecord, 4>& recs, const std::array<bool, 4>& side) {
    int sum = 0;
    for (size_t r = 0; r < 4; ++r)
        if (side[r])
            sum += recs[r].finalPoints;
    return sum;
}

}  // namespace

std::string amountText(double value) {
    char buf[64];
    // Whole finite values below 9e15 print as integers (1200.0 gives "1200"); anything else uses
    // %.15g (2.5 gives "2.5", 1e16 gives "1e+16").
    if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 9.0e15)
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value));
    else
        std::snprintf(buf, sizeof buf, "%.15g", value);
    return buf;
}

// Cases 7 to 19 are the only PlayType values that give a line; the empty default makes the caller
// skip the play.
std::string bombLine(PlayType type) {
    switch (type) {
    case 7: return "方块五十K  :×2";
    case 8: return "草花五十K  :×2";
    case 9: return "红桃五十K  :×2";
    case 10: return "黑桃五十K  :×2";
    case 11: return "四张炸弹   :×2";
    case 12: return "五张炸弹   :×2";
    case 13: return "六张炸弹   :×2";
    case 14: return "七张炸弹   :×4";
    case 15: return "八张炸弹   :×6";
    case 16: return "九张炸弹   :×8";
    case 17: return "十张炸弹   :×10";
    case 18: return "十一张炸弹 :×12";
    case 19: return "十二张炸弹 :×14";
    default: return {};
    }
}

SettlementSheet buildSettlementSheet(const SettlementInput& in) {
    SettlementSheet out;
    auto& L = out.lists;
    const auto& recs = in.records;
    const SettlementRecord& own = recs[0];

    // Every roaring seat sets roar, but roarSeat keeps the lowest-numbered one.
    for (size_t r = 0; r < 4; ++r)
        if (recs[r].roared) {
            out.roar = true;
            if (out.roarSeat < 0)
                out.roarSeat = static_cast<int>(r);
        }
    // Calling needs no roar and both of the own record's bits set; a caller bit equal to the
    // partner bit marks a hidden call.
    const bool calling = !out.roar && own.partnerBit != 0 && own.callerBit != 0;
    const bool hidden = calling && own.partnerBit == own.callerBit;
    const bool ordinary = calling && !hidden;
    // Returns -1 when no seat carries the bit; in that case every column gets the ×4 hidden-call
    // line.
    auto seatOf = [&](uint8_t bit) {
        for (size_t r = 0; r < 4; ++r)
            if (in.seatBits[r] == bit)
                return static_cast<int>(r);
        return -1;
    };

    for (size_t r = 0; r < 4; ++r) {
        L[r].push_back("初始：" + in.initialCoins[r]);
        L[r].push_back(std::string());
    }

    int mostPropLines = 0;
    std::array<int, 4> propAdded{};
    for (size_t r = 0; r < 4; ++r) {
        L[r].push_back("房间底金：" + std::to_string(recs[r].stake) + "金币");
        L[r].push_back(std::string());
        // During a roar or hidden call, places are not shown; the points lines further down are
        // skipped under the same condition.
        if (!out.roar && !hidden) {
            L[r].push_back("第" + std::to_string(recs[r].place) + "名");
            L[r].push_back(std::string());
        }
        propLines(in.propTexts[r], L[r], propAdded[r], out.lineColours[r]);
        mostPropLines = std::max(mostPropLines, propAdded[r]);
    }
    // Columns stay side by side: pad each to the most prop lines of any column.
    for (size_t r = 0; r < 4; ++r)
        for (int i = propAdded[r]; i < mostPropLines; ++i)
            L[r].push_back(std::string());

    for (size_t r = 0; r < 4; ++r) {
        out.red[r] = recs[r].subtotalGain;
        // A seat's column is red exactly when its subtotal is a gain.
        out.colours[r] = out.red[r] ? kSheetRed : kSheetBlack;
    }

    if (hidden) {
        const int caller = seatOf(own.callerBit);
        for (size_t r = 0; r < 4; ++r)
            L[r].push_back(static_cast<int>(r) == caller ? "暗叫       :×12" : "暗叫       :×4");
    } else if (ordinary) {
        std::array<bool, 4> a{}, b{};
        for (size_t r = 0; r < 4; ++r) {
            // Side a is the caller and partner seats, and side b is everyone else; a non-partner
            // still gets an empty line so the rows stay aligned.
            a[r] = in.seatBits[r] == own.callerBit || in.seatBits[r] == own.partnerBit;
            b[r] = !a[r];
            L[r].push_back(a[r] ? "朋友" : "");
        }
        const bool kuA = sideFinishedFirstAndSecond(recs, a);
        const bool kuB = sideFinishedFirstAndSecond(recs, b);
        std::string line;
        // Side a is tested first, so when both sides qualify, a's points decide. For example, a
        // placing 1 and 2 with 200 points gives ×4, and with 150 points gives ×2; without a 1-2
        // finish, a side holding 200 points gives the ×2 line.
        if (kuA || kuB) {
            const int points = sidePoints(recs, kuA ? a : b);
            line = points == 200 ? "枯踹       :×4" : "枯         :×2";
        } else if (sidePoints(recs, a) == 200 || sidePoints(recs, b) == 200) {
            line = "踹         :×2";
        }
        if (!line.empty())
            for (size_t r = 0; r < 4; ++r)
                L[r].push_back(line);
    }

    if (out.roar)
        for (size_t r = 0; r < 4; ++r)
            L[r].push_back(recs[r].roared ? "吼        :×24" : "吼        :×8");

    // Bomb lines are counted per column so the columns can be padded to the longest bomb list
    // below.
    std::array<size_t, 4> bombLines{};
    size_t bombRows = 0;
    for (size_t r = 0; r < 4; ++r) {
        for (PlayType t : in.bombs[r]) {
            const std::string line = bombLine(t);
            if (line.empty())
                continue;
            L[r].push_back(line);
            ++bombLines[r];
        }
        bombRows = std::max(bombRows, bombLines[r]);
    }
    for (size_t r = 0; r < 4; ++r)
        for (size_t i = bombLines[r]; i < bombRows; ++i)
            L[r].push_back(std::string());

    for (size_t r = 0; r < 4; ++r) {
        L[r].push_back(std::string());
        if (!out.roar && !hidden) {
            L[r].push_back("牌面得分: " + std::to_string(recs[r].cardPoints));
            L[r].push_back(std::string());
            L[r].push_back("最终得分: " + std::to_string(recs[r].finalPoints));
            L[r].push_back(std::string());
        }
    }

    // A wealth text with no leading number multiplies by 1.
    const int64_t wealth = wholeNumber(in.wealthText, 1);
    for (size_t r = 0; r < 4; ++r) {
        const SettlementRecord& rec = recs[r];
        const double s = static_cast<double>(rec.subtotal);
        if (in.wealthOn) {
            L[r].push_back(std::string());
            L[r].push_back("---------------------");
            // The subtotal is printed as a magnitude; the minus sign comes only from subtotalGain.
            L[r].push_back((rec.subtotalGain ? "小计： " : "小计：- ") + amountText(s) + "金币");
            L[r].push_back("财富加倍 ×" + in.wealthText);
            L[r].push_back("---------------------");
        }
        const double t = s * static_cast<double>(wealth);
        // A zero total never gets a minus sign, even for a seat that did not gain; for example, a
        // subtotal of 500 at ×2 gives "总分: 1000金币" for a gain and "总分: -1000金币" otherwise.
        if (rec.subtotalGain || t == 0)
            L[r].push_back("总分: " + amountText(t) + "金币");
        else
            L[r].push_back("总分: -" + amountText(t) + "金币");
        L[r].push_back("----------------");
        L[r].push_back(rec.capped ? "  封顶" : "");
        L[r].push_back(std::string());
        L[r].push_back((in.seatBits[r] & rec.escapedBits) != 0 ? "逃跑玩家" : "");
    }

    // Unless noteAlone is set, the own record's percentage is appended, so every winning column
    // shows the own seat's percentage.
    const std::string noteLine =
        in.noteAlone ? in.note : in.note + std::to_string(own.percentage) + "%";
    for (size_t r = 0; r < 4; ++r) {
        const SettlementRecord& rec = recs[r];
        auto& box = L[r + 4];
        double f = static_cast<double>(rec.finalAmount);
        if (rec.finalGain) {
            // Only a finite positive chest prize is added, and only to a gain; a finalAmount of
            // 300 with a prize of 50 shows 350 and a coin change of +350.
            if (std::isfinite(in.propBonus[r]) && in.propBonus[r] > 0)
                f += in.propBonus[r];
            const std::string amount = amountText(f);
            // The note goes only to winning columns; the losing branch writes an empty line in the
            // same row.
            L[r].push_back(noteLine);
            L[r].push_back("总分: " + amount + "金币");
            box.push_back(std::string());
            box.push_back("最终分: " + amount + "金币");
            out.win[r] = true;
            out.coinChange[r] = wholeCoins(f);
            out.gradeLines[r] = amount;
        } else {
            const std::string amount = amountText(f);
            L[r].push_back(std::string());
            // A zero amount has no sign in the column or box.
            const std::string sign = f == 0 ? "" : "-";
            L[r].push_back("总分: " + sign + amount + "金币");
            box.push_back(std::string());
            box.push_back("最终分: " + sign + amount + "金币");
            out.coinChange[r] = -wholeCoins(f);
            out.gradeLines[r] = "-" + amount;
        }
    }

    // roarerWon reflects the subtotal of the lowest-numbered roaring seat.
    if (out.roar && out.roarSeat >= 0)
        out.roarerWon = recs[static_cast<size_t>(out.roarSeat)].subtotalGain;
    return out;
}

std::string scoreTermExplanation(std::string_view line) {
    // Leading spaces are stripped so that padded lines such as "  封顶" still match.
    while (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    // Longer terms first: 枯踹 must not read as 枯.
    static const std::pair<std::string_view, std::string_view> kTerms[] = {
        {"枯踹", "枯踹：一方拿下第一、二名，并拿下全部200分，倍数×4"},
        {"枯", "枯：一方拿下第一、二名，倍数×2"},
        {"踹", "踹：没有枯，但一方拿下全部200分，倍数×2"},
        {"暗叫", "暗叫：叫牌者自己握有被叫的两张牌，一人对三家；叫牌者×12，其余各家×4"},
        {"吼", "吼：一人宣布独自对抗另外三家；吼的一方×24，其余各家×8"},
        {"封顶", "封顶：倍数最多算到房间的封顶倍数，输家最多输掉自己现有的金币，赢家的所得随之减少"},
    };
    // The match is a prefix test, taken in table order; a line equal to a term or starting with
    // one matches, and an empty line matches nothing.
    for (const auto& [term, text] : kTerms)
        if (line.substr(0, term.size()) == term)
            return std::string(text);
    return {};
}

}  // namespace vexal
