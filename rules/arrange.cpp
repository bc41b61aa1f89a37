/*
 * Turns a chosen set of cards into the order a play is laid out in, giving each wild card the rank
 * it stands for, and checks plays both before sending and on receipt. `arrangeInto` does the
 * layout once and writes either into a vector (`arrangePlay`) or into a fixed array
 * (`lastPlayOfSelection`), so both see the same arrangement. `checkReceivedPlay` runs in order: it
 * looks up the named cards in the hand, counts the wild ones, sorts and classifies them, tests the
 * beat, then rebuilds the arrangement and compares its wild ranks with the sender's.
 */
#include "rules/arrange.h"

#include <algorithm>

namespace vexal {

namespace {

// Hands out the wild cards of a selection in selection order, each with the rank it stands for.
template <class Out>
class WildDealer {
public:
    WildDealer(std::span<const CardCode> wild, Out& out) : m_wild(wild), m_out(out) {}
    bool left() const { return m_next < m_wild.size(); }
    // Once every wild card has been handed out, further calls do nothing. Callers may therefore
    // ask for more fills than there are wild cards.
    void standFor(int rank) {
        if (left()) {
            m_out.push_back({m_wild[m_next++], rank});
        }
    }

private:
    std::span<const CardCode> m_wild;
    Out& m_out;
    size_t m_next = 0;
};

// An arrangement held without allocating: a play has at most a hand's cards.
struct FixedArrangement {
    std::array<ArrangedCard, kHandSlots> cards{};
    size_t count = 0;
    // Cards past `kHandSlots` are dropped rather than written out of bounds.
    void push_back(ArrangedCard a) {
        if (count < cards.size())
            cards[count++] = a;
    }
};

// Pairs need an even count of at least 4, and triples a multiple of 3 of at least 6, both capped
// at `kMaxRunCards`. For example, 9 cards fit triples but 8 do not.
bool runCountFits(RunMode mode, size_t n) {
    if (mode == RunMode::Pairs) {
        return n >= 4 && n <= kMaxRunCards && n % 2 == 0;
    }
    return n >= 6 && n <= kMaxRunCards && n % 3 == 0;
}

}  // namespace

namespace {

template <class Out>
void arrangeInto(PlayType type, std::span<const CardCode> selection, Out& out) {
    std::array<CardCode, kHandSlots> realCards{};
    std::array<CardCode, kHandSlots> wildCards{};
    size_t realCount = 0;
    size_t wildCount = 0;
    // Only the first `kHandSlots` cards are read, which keeps both fixed buffers in range.
    for (CardCode c : selection.first(std::min(selection.size(), static_cast<size_t>(kHandSlots)))) {
        if (isWild(c)) {
            wildCards[wildCount++] = c;
        } else {
            realCards[realCount++] = c;
        }
    }
    const std::span<const CardCode> real(realCards.data(), realCount);
    WildDealer<Out> wild(std::span<const CardCode>(wildCards.data(), wildCount), out);

    if (realCount == 0) {
        // Wild cards alone stand for themselves, which the frame writes as rank 2.
        while (wild.left()) {
            wild.standFor(2);
        }
        return;
    }
    if (!isRunType(type)) {
        for (CardCode c : real) {
            out.push_back({c, 0});
        }
        while (wild.left()) {
            // Outside runs, every wild card copies the rank of the first real card.
            wild.standFor(cardRank(real[0]));
        }
        return;
    }

    // Real cards arrive highest rank first, and a drop in rank starts the next lower group. The
    // unfinished group is topped up first, then each skipped rank gets g wild cards. Example for a
    // pair run with reals 7,7,6,4,4 and three wild cards: at the first 4, one wild card becomes 6
    // and two become 5. The result is 7,7,6,W6,W5,W5,4,4.
    const int g = type == kPlayPairRun ? 2 : 3;
    int previous = cardRank(real[0]);
    int groupSize = 0;
    for (CardCode c : real) {
        const int r = cardRank(c);
        if (r < previous) {
            for (; groupSize < g; ++groupSize) {
                wild.standFor(previous);
            }
            for (int missing = previous - 1; missing > r; --missing) {
                for (int k = 0; k < g; ++k) {
                    wild.standFor(missing);
                }
            }
            groupSize = 0;
        }
        out.push_back({c, 0});
        ++groupSize;
        previous = r;
    }
    const int top = cardRank(real[0]);
    const int low = previous;
    // The lowest group is completed before any extra groups are built.
    for (; groupSize < g; ++groupSize) {
        wild.standFor(low);
    }
    int above = top + 1;
    int below = low - 1;
    while (wild.left()) {
        // Extra whole groups climb from above the top rank up to A, and only after that continue
        // below the lowest rank.
        const int rank = above <= kRankAce ? above++ : below--;
        for (int k = 0; k < g; ++k) {
            wild.standFor(rank);
        }
    }
    return;
}

}  // namespace

std::vector<ArrangedCard> arrangePlay(PlayType type, std::span<const CardCode> selection) {
    std::vector<ArrangedCard> out;
    out.reserve(selection.size());
    arrangeInto(type, selection, out);
    return out;
}

LastPlay lastPlayOfSelection(PlayType type, std::span<const CardCode> selection) {
    FixedArrangement arranged;
    arrangeInto(type, selection, arranged);
    // The span covers only the `count` cards actually written.
    return lastPlayOf(type, std::span<const ArrangedCard>(arranged.cards.data(), arranged.count));
}

LastPlay lastPlayOf(PlayType type, std::span<const ArrangedCard> arranged) {
    LastPlay last;
    last.type = type;
    const size_t n = std::min(arranged.size(), static_cast<size_t>(kHandSlots));
    last.count = static_cast<int>(n);
    for (size_t k = 0; k < n; ++k) {
        last.entries[k] = lastPlayEntry(arranged[k].code);
    }
    return last;
}

std::vector<CardCode> wireCardsOf(std::span<const ArrangedCard> arranged) {
    std::vector<CardCode> cards;
    cards.reserve(arranged.size());
    for (const ArrangedCard& a : arranged) {
        CardCode c = a.code;
        if (isWild(c)) {
            // For a wild card, bits 4..7 are replaced by the low 4 bits of the rank it stands for;
            // real cards pass through unchanged. For example, represented 14 sets those bits to
            // 0xE0.
            c = static_cast<CardCode>((static_cast<uint32_t>(c) & ~0xF0u) |
                                      (static_cast<uint32_t>(a.represented & 0x0F) << 4));
        }
        cards.push_back(c);
    }
    return cards;
}

JudgeDecision judgePlay(std::span<const CardCode> selection, const LastPlay& last, int choiceMode,
                        bool passVisible) {
    if (selection.empty()) {
        return {passVisible ? JudgeOutcome::Pass : JudgeOutcome::Nothing, kPlayNone};
    }
    PlayType type = kPlayNone;
    // A chosen reading bypasses `ClassifyPlay`, but the size and sequence are still checked, so a
    // changed selection can end as `RuleViolation`.
    if (choiceMode == kSequenceChoicePairs || choiceMode == kSequenceChoiceTriples) {
        const RunMode mode = choiceMode == kSequenceChoicePairs ? RunMode::Pairs : RunMode::Triples;
        if (runCountFits(mode, selection.size()) && CheckSequence(mode, selection)) {
            type = choiceMode == kSequenceChoicePairs ? kPlayPairRun : kPlayTripleRun;
        }
    } else {
        type = ClassifyPlay(last.type, selection);
    }
    if (type == kPlayUndecided) {
        return {JudgeOutcome::AwaitChoice, type};
    }
    // With nothing on the table, any classified play is accepted without a beat test.
    if (type == kPlayNone || (last.type != kPlayNone && !BeatsLastPlay(selection, type, last))) {
        return {JudgeOutcome::RuleViolation, type};
    }
    return {JudgeOutcome::Accepted, type};
}

PlayCheck checkReceivedPlay(const PlayFrame& play, std::span<const CardCode> hand, const LastPlay& last) {
    PlayCheck check;
    // The seat leads whenever the last type lies outside the single to 12-bomb range, including
    // `kPlayNone`.
    const bool leading = last.type < kPlaySingle || last.type > kPlayBombOf12;
    if (play.pass) {
        check.verdict = leading ? PlayVerdict::PassWhileLeading : PlayVerdict::Accepted;
        return check;
    }
    if (play.cardIds.empty() || play.cardIds.size() > static_cast<size_t>(kMaxRunCards)) {
        check.verdict = PlayVerdict::NotAPlay;
        return check;
    }

    std::array<CardCode, kMaxRunCards> picked{};
    std::array<bool, kHandSlots> used{};
    const size_t held = std::min(hand.size(), static_cast<size_t>(kHandSlots));
    int wild = 0;
    for (size_t k = 0; k < play.cardIds.size(); ++k) {
        size_t slot = 0;
        // Each hand slot can match only once, so an id named twice is `CardNotHeld` unless the
        // hand holds two cards with that id.
        while (slot < held && (used[slot] || cardId(hand[slot]) != play.cardIds[k])) {
            ++slot;
        }
        if (slot == held) {
            check.verdict = PlayVerdict::CardNotHeld;
            return check;
        }
        used[slot] = true;
        picked[k] = hand[slot];
        wild += isWild(hand[slot]) ? 1 : 0;
    }
    if (wild != play.wildCount) {
        check.verdict = PlayVerdict::WildCountMismatch;
        return check;
    }

    // The frame lists the cards in arranged order; a stable sort by rank gives back the sender's
    // selection order, so the arrangement below is the one the sender made.
    const std::span<CardCode> selection(picked.data(), play.cardIds.size());
    sortSelection(selection);
    // A leading seat is classified against no previous play.
    PlayType type = ClassifyPlay(leading ? kPlayNone : last.type, selection);
    if (type == kPlayUndecided) {
        // The sender chose the reading; either one is a run of these cards.
        type = play.type == kPlayPairRun || play.type == kPlayTripleRun ? play.type : kPlayNone;
        if (type == kPlayNone) {
            check.verdict = PlayVerdict::TypeMismatch;
            return check;
        }
    } else if (type == kPlayNone) {
        check.verdict = PlayVerdict::NotAPlay;
        return check;
    } else if (type != play.type) {
        check.verdict = PlayVerdict::TypeMismatch;
        return check;
    }
    check.type = type;
    if (!leading && !BeatsLastPlay(selection, type, last)) {
        check.verdict = PlayVerdict::DoesNotBeat;
        return check;
    }
    // The server arranges the cards itself, so relayed wild ranks come from its own layout rather
    // than from the frame.
    std::vector<ArrangedCard> arranged = arrangePlay(type, selection);
    int j = 0;
    for (const ArrangedCard& a : arranged) {
        // `j` advances only on wild cards, pairing the k-th wild card of the arrangement with the
        // sender's k-th declared rank.
        if (isWild(a.code) && a.represented != play.wildRanks[j++]) {
            check.verdict = PlayVerdict::WildRanksMismatch;
            return check;
        }
    }
    // `next` becomes the play the following seat must beat.
    check.next = lastPlayOf(type, arranged);
    check.arranged = std::move(arranged);
    check.verdict = PlayVerdict::Accepted;
    return check;
}

}  // namespace vexal
