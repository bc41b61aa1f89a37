// No seat is told another seat's cards before they are played or the settlement shows them: the
// frames of whole rounds in the hall (players, bots, a dropped and resumed connection, a player who
// leaves and logs in again), and the bots' decisions, which must not change when nothing but the
// hidden hands does.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <type_traits>

#include "fixtures.h"
#include "net/frame.h"
#include "net/messages/calling.h"
#include "net/messages/deal.h"
#include "net/messages/login.h"
#include "net/messages/play.h"
#include "net/messages/seating.h"
#include "net/messages/settlement.h"
#include "noleak.h"
#include "server/bot.h"
#include "server/hall.h"
#include "server/search.h"
#include "server/seatview.h"

namespace vexal::server {
namespace {

using namespace std::chrono_literals;
using testing::Hands;
using testing::LeakCheck;
using testing::RecordingOutbox;

Hands handsOf(const Deck& deck) {
    Hands hands;
    for (int seat = 0; seat < kSeats; ++seat)
        hands[static_cast<size_t>(seat)].assign(deck.begin() + seat * kHandSlots, deck.begin() + (seat + 1) * kHandSlots);
    return hands;
}

// The check itself, on made-up frame streams: what it must let through and what it must catch.
TEST(LeakCheck, CatchesEveryWayACardCanShowTooEarly) {
    Rng rng(11);
    const Hands hands = handsOf(shuffledDeck(rng));
    LeakCheck check;
    check.addRound(hands);
    auto deal = [&](int seat, std::vector<CardCode> cards) {
        return encode(Deal{seatBit(seat), std::move(cards), false, "", 77});
    };
    auto play = [&](int seat, std::vector<CardCode> cards) {
        PlayReport r;
        r.seatBit = seatBit(seat);
        r.nextSeatBit = seatBit((seat + 1) % kSeats);
        r.type = kPlaySingle;
        r.cards = std::move(cards);
        return encode(r);
    };
    auto record = [&](int seat, std::vector<CardCode> held) {
        SettlementRecord r;
        r.seatBit = seatBit(seat);
        r.heldCards = std::move(held);
        return encode(r);
    };
    const std::vector<CardCode>& own = hands[0];
    const std::vector<CardCode>& second = hands[1];
    const std::vector<CardCode>& third = hands[2];
    std::vector<CardCode> ownButOne(own.begin(), own.end() - 1);
    ownButOne.push_back(third[5]);
    std::vector<CardCode> ownLeft(own.begin() + 1, own.end());

    struct Case {
        const char* what;
        std::vector<CommandFrame> frames;
        bool leaks;
    };
    const Case cases[] = {
        {"a whole fair round",
         {deal(0, own), play(1, {second[0]}), play(0, {own[0]}), record(1, {second.begin() + 1, second.end()}),
          record(2, third)},
         false},
        {"the deal carries a card of another seat", {deal(0, ownButOne)}, true},
        {"another seat's deal", {deal(0, own), deal(1, second)}, true},
        {"a play names a card its seat does not hold", {deal(0, own), play(1, {third[3]})}, true},
        {"a record shows a card played already",
         {deal(0, own), play(1, {second[0]}), record(1, {second.begin(), second.end()})},
         true},
        {"a resumed hand holds a card played already",
         {deal(0, own), play(0, {own[0]}), deal(0, {own[0], own[1]})},
         true},
        {"a resumed hand after the play", {deal(0, own), play(0, {own[0]}), deal(0, ownLeft)}, false},
        {"a resumed hand with another seat's card",
         {deal(0, own), play(0, {own[0]}), deal(0, {own[1], second[4]})},
         true},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> leaks = check.check(0, c.frames);
        EXPECT_EQ(!leaks.empty(), c.leaks) << c.what << (leaks.empty() ? "" : ": " + leaks.front());
    }
}

// Two players and two searching bots play rounds in the hall; Bob's connection drops in the second round and
// he reconnects, Alice leaves the third round and logs in again. Every frame either of them was
// sent shows only their own cards, the plays made and the settlement.
struct HallRounds : ::testing::Test {
    std::ostringstream logText;
    Logger log{&logText, LogLevel::Warn};
    RecordingOutbox out;
    HallConfig config;
    std::unique_ptr<Hall> hall;
    TimePoint now{};
    LeakCheck check;
    static constexpr int64_t kAlice = 1, kBob = 2, kBobAgain = 3, kAliceAgain = 4;

    void advance(Millis by) {
        const TimePoint until = now + by;
        for (auto next = hall->nextWakeup(); next && *next <= until; next = hall->nextWakeup()) {
            now = std::max(now, *next);
            hall->tick(now);
        }
        now = until;
        hall->tick(now);
    }
    // A connection taking a seat back has the seat of the connection it follows.
    uint8_t seatBitOf(int64_t conn) {
        const int64_t first = conn == kBobAgain ? kBob : conn == kAliceAgain ? kAlice : conn;
        return out.of(first, Command::SeatInfo).at(0)[kSeatByte];
    }
    size_t records(int64_t conn) { return out.of(conn, Command::RoundEnd).size(); }
    std::vector<CommandFrame> framesOf(std::initializer_list<int64_t> conns) {
        std::vector<CommandFrame> all;
        for (int64_t c : conns)
            all.insert(all.end(), out.frames[c].begin(), out.frames[c].end());
        return all;
    }
    CommandFrame stamped(int64_t conn, CommandFrame f) {
        const CommandFrame& last = out.frames.at(conn).back();
        f[kTokenByte] = last[kTokenByte];
        f[kTokenByte + 1] = last[kTokenByte + 1];
        return f;
    }
    // Plays on until the table has settled `rounds` rounds in all, pressing ready for whoever is
    // connected after each settlement.
    void playUntil(int rounds, std::initializer_list<int64_t> conns) {
        for (int step = 0; step < 20'000 && hall->roundsSettled() < rounds; ++step) {
            const int before = hall->roundsSettled();
            advance(500ms);
            if (hall->roundsSettled() != before)
                for (int64_t c : conns)
                    hall->received(c, stamped(c, encode(ReadyOrLeave{seatBitOf(c), true})), now);
        }
        ASSERT_GE(hall->roundsSettled(), rounds);
    }
    // Plays until at least `plays` play reports of the running round reached `conn`.
    void playIntoRound(int64_t conn, size_t plays) {
        const size_t from = out.of(conn, Command::Play).size();
        for (int step = 0; step < 2000 && out.of(conn, Command::Play).size() < from + plays; ++step)
            advance(500ms);
        ASSERT_TRUE(hall->table(0).roundRunning());
    }
};

TEST_F(HallRounds, NoFrameShowsASeatAnotherSeatsCards) {
    config.tables = 1;
    config.table.seed = 21;
    config.table.botWait = 0s;
    config.table.botDelay = 0ms;
    config.table.turnSeconds = 3;
    config.table.callingTime = 1s;
    config.table.grace = 0s;
    config.table.reconnectWindow = std::chrono::hours(1);
    // The searching bots play the empty seats and the dropped one: their frames go out too.
    config.table.botLevels.fill(BotLevel::Strong);
    config.table.searchRollouts = 16;
    config.table.dealer = [this](Rng& rng) {
        Deck deck = shuffledDeck(rng);
        check.addRound(handsOf(deck));
        return deck;
    };
    hall = std::make_unique<Hall>(config, out, log);
    for (auto [conn, account] : {std::pair{kAlice, "alice"}, std::pair{kBob, "bob"}}) {
        hall->connected(conn, now);
        hall->received(conn, buildLoginFrame(account, "pw").frame.value(), now);
    }
    advance(1s);
    for (int64_t c : {kAlice, kBob})
        hall->received(c, stamped(c, encode(ReadyOrLeave{seatBitOf(c), true})), now);
    playUntil(1, {kAlice, kBob});

    // Round two: Bob's connection drops after a few plays and comes back a few plays later.
    playIntoRound(kBob, 6);
    const CommandFrame lastDeal = out.of(kBob, Command::Deal).back();
    const uint32_t resume = decodeDeal(lastDeal).resumeNumber;
    const CommandFrame bobsLast = out.frames.at(kBob).back();
    hall->disconnected(kBob, now);
    playIntoRound(kAlice, 6);
    CommandFrame again = buildLoginFrame("bob", "pw").frame.value();
    makeReconnectLogin(again, {bobsLast[kTokenByte], bobsLast[kTokenByte + 1]}, resume);
    hall->connected(kBobAgain, now);
    hall->received(kBobAgain, again, now);
    ASSERT_EQ(out.of(kBobAgain, Command::ReconnectAnswer).size(), 1u);
    ASSERT_EQ(out.of(kBobAgain, Command::ReconnectAnswer)[0][15], 1);
    playUntil(2, {kAlice, kBobAgain});

    // Round three: Alice leaves, her connection goes, and she logs in again to take her seat back.
    playIntoRound(kAlice, 6);
    hall->received(kAlice, stamped(kAlice, encode(ReadyOrLeave{seatBitOf(kAlice), false})), now);
    hall->disconnected(kAlice, now);
    playIntoRound(kBobAgain, 4);
    hall->connected(kAliceAgain, now);
    hall->received(kAliceAgain, buildLoginFrame("alice", "pw").frame.value(), now);
    ASSERT_FALSE(out.of(kAliceAgain, Command::Deal).empty()) << logText.str();
    playUntil(4, {kAliceAgain, kBobAgain});

    const int aliceSeat = seatOfBit(seatBitOf(kAlice)), bobSeat = seatOfBit(seatBitOf(kBob));
    for (auto [seat, frames] : {std::pair{aliceSeat, framesOf({kAlice, kAliceAgain})},
                                std::pair{bobSeat, framesOf({kBob, kBobAgain})}}) {
        for (const std::string& leak : check.check(seat, frames))
            ADD_FAILURE() << leak;
        // The check saw the rounds: the deals, the plays, the settlements.
        size_t deals = 0, plays = 0, ends = 0;
        for (const CommandFrame& f : frames) {
            deals += f[kCommandByte] == commandByte(Command::Deal);
            plays += f[kCommandByte] == commandByte(Command::Play);
            ends += f[kCommandByte] == commandByte(Command::RoundEnd);
        }
        EXPECT_GE(deals, 5u) << "seat " << seat;  // four rounds and a resend
        EXPECT_GE(plays, 4u * 30u) << "seat " << seat;
        EXPECT_GE(ends, 4u * kSeats) << "seat " << seat;
    }
    EXPECT_GE(check.rounds(), 4u);
}

// The bots decide from a seat's view, which is all they are given...
static_assert(!std::is_invocable_v<decltype(&SearchBot::decide), SearchBot&, const Round&>);
static_assert(!std::is_invocable_v<decltype(&SearchBot::choosePlay), SearchBot&, const Round&>);
static_assert(!std::is_invocable_v<decltype(&botFollow), const Round&>);
static_assert(!std::is_convertible_v<const Round&, SeatView>);

// ...and the view must hold nothing of the hidden hands: a round whose other hands differ in
// cards nobody has played yet gives the same view, so every bot decides the same.
struct Action {
    int seat = 0;
    bool calling = false;
    CallChoice call;
    PlayFrame play;
};

void apply(Round& round, const Action& a) {
    if (a.calling)
        ASSERT_EQ(round.call(a.seat, a.call.choice, a.call.rank, a.call.suitBit), "") << "seat " << a.seat;
    else
        ASSERT_EQ(round.play(a.seat, a.play).refusal, "") << "seat " << a.seat;
}

// The deck with some unplayed cards of two seats other than `seat` exchanged (never a copy of the
// called card: that would change who plays with whom, which the round's calling must know).
Deck exchangeHidden(const Deck& deck, const Round& round, int seat, int& exchanged) {
    Deck twin = deck;
    exchanged = 0;
    // The two other seats holding the most cards.
    std::vector<int> others;
    for (int s = 0; s < kSeats; ++s)
        if (s != seat)
            others.push_back(s);
    std::sort(others.begin(), others.end(),
              [&](int x, int y) { return round.hand(x).size() > round.hand(y).size(); });
    const int a = others[0], b = others[1];
    auto hidden = [&](int who) {
        std::vector<CardCode> cards;
        for (CardCode c : round.hand(who))
            if (!(cardRank(c) == round.calledRank() && suitBit(c) == round.calledSuit()))
                cards.push_back(c);
        return cards;
    };
    const std::vector<CardCode> fromA = hidden(a), fromB = hidden(b);
    const size_t n = std::min({fromA.size(), fromB.size(), size_t(6)});
    auto at = [&](CardCode c) { return std::find(twin.begin(), twin.end(), c) - twin.begin(); };
    for (size_t k = 0; k < n; ++k) {
        if (cardRank(fromA[k]) == cardRank(fromB[k]) && suitBit(fromA[k]) == suitBit(fromB[k]))
            continue;
        std::swap(twin[static_cast<size_t>(at(fromA[k]))], twin[static_cast<size_t>(at(fromB[k]))]);
        ++exchanged;
    }
    return twin;
}

TEST(BotDecisions, DoNotChangeWhenOnlyTheHiddenHandsDo) {
    SearchConfig search;
    search.rollouts = 24;
    int compared = 0;
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        Rng rng(seed);
        const Deck deck = shuffledDeck(rng);
        const int starter = static_cast<int>(seed % kSeats);
        // Round one plays on with the basic bots for a while; the decision point is the seat to
        // move then: at the calling (seeds 1..2) or in the middle of the play.
        Round round(deck, starter);
        std::vector<Action> history;
        Rng calls(seed);
        const size_t stopAt = seed <= 2 ? 0 : 8 * seed;
        while (round.phase() != Phase::Over && history.size() < stopAt) {
            Action a;
            if (round.phase() == Phase::Calling) {
                a.seat = round.callingSeat();
                a.calling = true;
                a.call = decodeCallChoice(botCallFrame(seatView(round, a.seat), calls));
            } else {
                a.seat = round.turn();
                a.play = *decodePlayFrame(botPlayFrame(seatView(round, a.seat)));
            }
            apply(round, a);
            history.push_back(a);
        }
        ASSERT_NE(round.phase(), Phase::Over) << seed;
        const int seat = round.phase() == Phase::Calling ? round.callingSeat() : round.turn();
        int exchanged = 0;
        const Deck twinDeck = exchangeHidden(deck, round, seat, exchanged);
        ASSERT_GT(exchanged, 0) << seed;
        Round twin(twinDeck, starter);
        for (const Action& a : history)
            apply(twin, a);
        ASSERT_EQ(twin.phase(), round.phase()) << seed;

        const SeatView mine = seatView(round, seat), theirs = seatView(twin, seat);
        bool differ = false;
        for (int other = 0; other < kSeats; ++other)
            differ = differ || round.hand(other) != twin.hand(other);
        ASSERT_TRUE(differ) << seed;
        if (round.phase() == Phase::Calling) {
            Rng r1(seed * 7), r2(seed * 7);
            EXPECT_EQ(botCallFrame(mine, r1), botCallFrame(theirs, r2)) << seed;
        } else {
            EXPECT_EQ(botPlayFrame(mine), botPlayFrame(theirs)) << seed;
        }
        SearchBot strong1(seed, search), strong2(seed, search);
        EXPECT_EQ(strong1.decide(mine), strong2.decide(theirs)) << seed;
        ++compared;
    }
    EXPECT_EQ(compared, 8);
}

}  // namespace
}  // namespace vexal::server
