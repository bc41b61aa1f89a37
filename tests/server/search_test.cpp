// A seat's view of the round and the searching bot that decides from it.
#include <gtest/gtest.h>

#include <set>

#include "net/messages/calling.h"
#include "net/messages/play.h"
#include "net/messages/wire.h"
#include "rules/arrange.h"
#include "server/bot.h"
#include "server/search.h"
#include "server/seatview.h"

namespace vexal::server {
namespace {

std::set<int> idsOf(const std::vector<CardCode>& cards) {
    std::set<int> ids;
    for (CardCode c : cards)
        ids.insert(cardId(c));
    return ids;
}

// Plays one round to its end, the seats deciding as `decide` says, checking every view on the way
// with `look`.
template <class Decide, class Look>
void playRound(Round& round, Decide decide, Look look) {
    for (int turn = 0; round.phase() != Phase::Over && turn < 2000; ++turn) {
        for (int seat = 0; seat < kSeats; ++seat)
            look(round, seatView(round, seat));
        if (round.phase() == Phase::Calling) {
            const int seat = round.callingSeat();
            const CallChoice c = decodeCallChoice(decide(seatView(round, seat)));
            ASSERT_EQ(round.call(seat, c.choice, c.rank, c.suitBit), "") << "seat " << seat;
        } else {
            const int seat = round.turn();
            const std::optional<PlayFrame> f = decodePlayFrame(decide(seatView(round, seat)));
            ASSERT_TRUE(f);
            ASSERT_EQ(round.play(seat, *f).refusal, "") << "seat " << seat;
        }
    }
    ASSERT_EQ(round.phase(), Phase::Over);
}

TEST(SeatView, HoldsNoOtherSeatsUnplayedCard) {
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        Rng deal(seed);
        Round round(shuffledDeck(deal), static_cast<int>(seed % kSeats));
        Rng calls(seed);
        int views = 0;
        playRound(
            round,
            [&](const SeatView& v) { return v.phase == Phase::Calling ? botCallFrame(v, calls) : botPlayFrame(v); },
            [&](const Round& r, const SeatView& v) {
                ++views;
                std::set<int> known = idsOf(v.hand);
                for (const PlayRecord& p : v.plays)
                    for (CardCode c : p.cards)
                        known.insert(cardId(c));
                EXPECT_EQ(idsOf(v.hand), idsOf(r.hand(v.seat)));
                for (int other = 0; other < kSeats; ++other) {
                    if (other == v.seat)
                        continue;
                    for (CardCode c : r.hand(other))
                        ASSERT_EQ(known.count(cardId(c)), 0u)
                            << "seat " << v.seat << " sees card " << int(cardId(c)) << " of seat " << other;
                    EXPECT_EQ(v.cardsLeft[other], static_cast<int>(r.hand(other).size()));
                }
                // A hidden call reads as an ordinary one to all but its caller.
                if (r.kind() == CallKind::Hidden && v.seat != r.caller())
                    EXPECT_EQ(v.kind, CallKind::Ordinary);
                // Nobody is told the partner before the called card shows, but the partner himself.
                if (r.kind() == CallKind::Ordinary && !r.partnerRevealed() && v.seat != r.partner())
                    EXPECT_EQ(v.partner, -1) << "seat " << v.seat;
            });
        EXPECT_GT(views, 100) << seed;
    }
}

TEST(SearchBot, PlaysWholeRoundsWithLegalMovesAndTheSameMovesForTheSameSeed) {
    auto playWith = [](uint64_t seed) {
        std::vector<CommandFrame> moves;
        Rng deal(seed);
        Round round(shuffledDeck(deal), 0);
        std::array<SearchBot, kSeats> bots{SearchBot(seed, {24, 0}), SearchBot(seed + 1, {24, 0}),
                                           SearchBot(seed + 2, {24, 0}), SearchBot(seed + 3, {24, 0})};
        playRound(
            round,
            [&](const SeatView& v) {
                moves.push_back(bots[static_cast<size_t>(v.seat)].decide(v));
                return moves.back();
            },
            [](const Round&, const SeatView&) {});
        return moves;
    };
    for (uint64_t seed : {11u, 12u, 13u}) {
        const std::vector<CommandFrame> first = playWith(seed);
        EXPECT_GT(first.size(), 20u);
        EXPECT_EQ(first, playWith(seed)) << "seed " << seed;
    }
}

// A roarer holding a single 2 against a K, with the K's player down to one card: playing the 2
// goes out first and wins the round for certain; passing lets the others keep the trick and the K's
// player go out first. The search plays the 2.
TEST(SearchBot, TakesTheMoveThatWinsTheRound) {
    const CardCode two = makeCard(kRankTwo, kSuitSpades, 12), king = makeCard(13, kSuitHearts, 36);
    SeatView v;
    v.seat = 0;
    v.phase = Phase::Playing;
    v.kind = CallKind::Roar;
    v.lone = 0;
    v.sides = {Side::Own, Side::Other, Side::Other, Side::Other};
    v.hand = {two};
    v.plays = {PlayRecord{1, kPlaySingle, {king}}};
    v.cardsLeft = {1, 1, 20, 20};
    v.last = lastPlayOfSelection(kPlaySingle, std::span(&king, 1));
    v.lastPlayer = 1;
    v.trickPoints = 10;
    v.turn = 0;
    for (uint64_t seed : {1u, 2u, 3u}) {
        SearchBot bot(seed, {64, 0});
        const Selection s = bot.choosePlay(v);
        ASSERT_EQ(s.count, 1u) << seed;
        EXPECT_EQ(s.cards[0], two) << seed;
        EXPECT_GT(bot.lastRollouts(), 0) << seed;  // it weighed passing too
    }
}

}  // namespace
}  // namespace vexal::server
