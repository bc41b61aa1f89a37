// The same check over the wire: four clients play rounds against the server process, one of them
// drops in the middle of a round and reconnects; what each client received shows it no other
// seat's unplayed card.
#include <gtest/gtest.h>

#include <algorithm>

#include "net/frame.h"
#include "net/messages/deal.h"
#include "noleak.h"
#include "wireclient.h"

namespace vexal::server::testing {
namespace {

// The fresh deals a player received, in order: the 27 cards of each round it was dealt.
std::vector<std::vector<CardCode>> freshDeals(const Player& p) {
    std::vector<std::vector<CardCode>> deals;
    for (const CommandFrame& f : p.received) {
        if (f[kCommandByte] != commandByte(Command::Deal))
            continue;
        Deal d = decodeDeal(f);
        std::sort(d.cards.begin(), d.cards.end());
        // A resend of a hand nothing was played from yet is the same 27 cards again.
        if (d.cards.size() == kHandSlots && (deals.empty() || deals.back() != d.cards))
            deals.push_back(d.cards);
    }
    return deals;
}

TEST(NoLeakOverTheWire, FourClientsAndAReconnectSeeOnlyTheirOwnCards) {
    ServerProcess server({"--tables", "1", "--bot-wait", "off", "--turn-seconds", "5", "--seed", "13", "--log-level",
                          "warn", "--reconnect-seconds", "60", "--stake", "10", "--start-coins", "100000000"});
    std::array<Player, kSeats> players;
    std::vector<Player*> all;
    for (int i = 0; i < kSeats; ++i) {
        players[static_cast<size_t>(i)].account = "p" + std::to_string(i);
        login(players[static_cast<size_t>(i)], server.port());
        all.push_back(&players[static_cast<size_t>(i)]);
    }
    auto settled = [&](int n) {
        return [&, n] { return std::all_of(all.begin(), all.end(), [n](Player* p) { return p->settlements >= n; }); };
    };
    ASSERT_TRUE(pump(all, settled(1)));

    // The second round: a player drops once it has played a few cards, and comes back.
    Player& dropper = players[2];
    ASSERT_TRUE(pump(all, [&] { return dropper.settlements == 1 && dropper.hand.size() > 0 && dropper.hand.size() < 24; }));
    dropper.conn->close();
    std::vector<Player*> rest = {&players[0], &players[1], &players[3]};
    pumpFor(rest, 300);
    sendReconnect(dropper, server.port(), dropper.token[0], dropper.token[1], dropper.resume);
    ASSERT_TRUE(pump(all, [&] { return dropper.reconnectAnswer.has_value(); }));
    ASSERT_EQ(*dropper.reconnectAnswer, 1);
    ASSERT_TRUE(pump(all, settled(3)));

    LeakCheck check;
    std::array<std::vector<std::vector<CardCode>>, kSeats> deals;
    size_t rounds = SIZE_MAX;
    for (const Player& p : players) {
        deals[static_cast<size_t>(seatOfBit(p.seatBit))] = freshDeals(p);
        rounds = std::min(rounds, freshDeals(p).size());
    }
    ASSERT_GE(rounds, 3u);
    for (size_t r = 0; r < rounds; ++r) {
        Hands hands;
        for (int seat = 0; seat < kSeats; ++seat)
            hands[static_cast<size_t>(seat)] = deals[static_cast<size_t>(seat)][r];
        check.addRound(hands);
    }
    for (const Player& p : players)
        for (const std::string& leak : check.check(seatOfBit(p.seatBit), p.received))
            ADD_FAILURE() << p.account << ": " << leak;
}

}  // namespace
}  // namespace vexal::server::testing
