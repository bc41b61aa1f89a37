// Real vexal-server processes on one PostgreSQL database (the "postgres" fixture's cluster): an
// account's coins go with it from one process to the other, a seated account is refused elsewhere
// until its process is gone, and a kill in the middle of play leaves every account consistent.
#include <gtest/gtest.h>

#include <deque>

#include "net/messages/login.h"
#include "net/messages/seating.h"
#include "pgtest.h"
#include "storeplay.h"

namespace vexal::server::testing {
namespace {

constexpr int64_t kStart = 1'000'000;

std::vector<std::string> serverFlags(const std::string& uri, bool bots) {
    return {"--store", uri, "--tables", "2", "--bot-wait", bots ? "0" : "off", "--bot-delay-ms", "0",
            "--turn-seconds", "5", "--seed", "3", "--stake", "10", "--start-coins", std::to_string(kStart),
            "--log-level", "info"};
}

// The coins the server showed for the player's own seat when it sat down.
std::optional<int64_t> coinsAtLogin(const Player& p) {
    for (const CommandFrame& f : p.received)
        if (static_cast<Command>(f[kCommandByte]) == Command::SeatInfo) {
            SeatInfo info = decodeSeatInfo(f);
            if (info.account == p.account)
                return info.coins;
        }
    return std::nullopt;
}

// Logs in, plays one round with three bots, and leaves the table as its exit button does.
std::vector<int64_t> playOneRound(Player& p, ServerProcess& server) {
    // Ready by hand, once: a second round must not start before the player leaves.
    p.autoReady = false;
    auto send = [&p](CommandFrame f) {
        f[kTokenByte] = p.token[0];
        f[kTokenByte + 1] = p.token[1];
        p.conn->send(f);
    };
    EXPECT_TRUE(loginOnceFree(p, server.port())) << server.log();
    EXPECT_TRUE(pump({&p}, [&] { return p.seatBit != 0; })) << server.log();
    send(encode(ReadyOrLeave{p.seatBit, true}));
    EXPECT_TRUE(pump({&p}, [&] { return p.settlements >= 1; })) << server.log();
    send(encode(ReadyOrLeave{p.seatBit, false}));
    pump({&p}, [&] { return p.conn->finished(); });
    p.conn->close();
    return ownSettlements(p);
}

TEST(PostgresServers, AnAccountPlaysOnOneProcessThenTheOtherAndKeepsItsCoins) {
    VEXAL_PG_DATABASE(uri);
    ServerProcess a(serverFlags(uri, true));
    ServerProcess b(serverFlags(uri, true));

    Player onA;
    onA.account = "alice";
    const std::vector<int64_t> first = playOneRound(onA, a);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(coinsAtLogin(onA), kStart);

    // B seats her once A has written her last record and let her seat go.
    Player onB;
    onB.account = "alice";
    const std::vector<int64_t> second = playOneRound(onB, b);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(coinsAtLogin(onB), kStart + first[0]);

    // And back on A, which last saw her with the coins of her first round.
    Player backOnA;
    backOnA.account = "alice";
    const std::vector<int64_t> third = playOneRound(backOnA, a);
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(coinsAtLogin(backOnA), kStart + first[0] + second[0]);

    EXPECT_EQ(a.terminate(), 0) << a.log();
    EXPECT_EQ(b.terminate(), 0) << b.log();
    std::map<std::string, AccountRecord> store = readStore(uri);
    ASSERT_TRUE(store.count("alice"));
    EXPECT_EQ(store["alice"].coins, kStart + first[0] + second[0] + third[0]);
    EXPECT_EQ(store["alice"].wins + store["alice"].losses, 3u);
    EXPECT_EQ(store["alice"].loginCount, 3u);
}

TEST(PostgresServers, ASeatedAccountIsRefusedOnTheOtherProcessUntilItsProcessDies) {
    VEXAL_PG_DATABASE(uri);
    auto a = std::make_unique<ServerProcess>(serverFlags(uri, false));
    ServerProcess b(serverFlags(uri, false));

    Player seated;
    seated.account = "bob";
    ASSERT_TRUE(loginOnceFree(seated, a->port())) << a->log();

    Player elsewhere;
    elsewhere.account = "bob";
    login(elsewhere, b.port());
    ASSERT_TRUE(pump({&elsewhere}, [&] { return elsewhere.conn->finished(); })) << b.log();
    EXPECT_FALSE(elsewhere.loggedIn);
    ASSERT_FALSE(elsewhere.received.empty());
    EXPECT_EQ(elsewhere.received.back()[kCommandByte], commandByte(Command::Login));
    EXPECT_EQ(elsewhere.received.back()[15], static_cast<uint8_t>(LoginResult::StartRefused));

    // Another account sits down on B meanwhile: the refusal is bob's alone.
    Player other;
    other.account = "carol";
    ASSERT_TRUE(loginOnceFree(other, b.port())) << b.log();

    // A dies without a word; the database lets bob's seat go with A's connections.
    a->crash();
    Player after;
    after.account = "bob";
    EXPECT_TRUE(loginOnceFree(after, b.port())) << b.log();
}

TEST(PostgresServers, AKillMidPlayLeavesEveryAccountAtAConsistentCut) {
    VEXAL_PG_DATABASE(uri);
    crashMidPlay(uri);
}

}  // namespace
}  // namespace vexal::server::testing
