/*
 * Drives a server process over an account store with scripted wire players, then checks the store
 * against what those players saw. ownSettlements rebuilds a player's own result for each round
 * from the frames it received. readStore opens the store read-only beside the running server, and
 * loginOnceFree retries a refused login. crashMidPlay uses them in order: seat three tables, wait
 * until the store holds two rounds for every account, kill the server once every player has
 * settled again, check the store, then restart and play one more round.
 */
#include "storeplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <numeric>
#include <thread>

#include "net/messages/login.h"
#include "net/messages/settlement.h"
#include "server/deck.h"
#include "server/store.h"

namespace vexal::server::testing {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Passed to the server as --start-coins and used as the base of every coin sum below.
constexpr int64_t kStartCoins = 100'000'000;

// Finished rounds of an account; wins is widened to 64 bits before the add.
int64_t rounds(const AccountRecord& r) { return int64_t{r.wins} + r.losses; }

}  // namespace

std::vector<int64_t> ownSettlements(const Player& p) {
    std::vector<int64_t> out;
    // Holds one round's records until all kSeats have arrived; a Deal drops any partial set, so a
    // round whose frames were cut off adds nothing.
    std::vector<SettlementRecord> round;
    for (const CommandFrame& f : p.received) {
        const auto command = static_cast<Command>(f[kCommandByte]);
        if (command == Command::Deal) {
            round.clear();
        } else if (command == Command::RoundEnd) {
            round.push_back(decodeSettlement(f));
            // Only a complete set counts: with four seats, three RoundEnd frames followed by a
            // Deal leave out unchanged for that round.
            if (round.size() == kSeats) {
                for (const SettlementRecord& r : round)
                    if (r.seatBit == p.seatBit)
                        out.push_back(r.signedFinal());
                round.clear();
            }
        }
    }
    return out;
}

bool loginOnceFree(Player& p, uint16_t port) {
    const auto until = SteadyClock::now() + std::chrono::seconds(30);
    while (SteadyClock::now() < until) {
        login(p, port);
        // Stops once the login is accepted or the connection ends with a refusal; a refusal leads
        // to a 100 ms pause and a fresh login until 30 s have passed.
        pump({&p}, [&] { return p.loggedIn || p.conn->finished(); });
        if (p.loggedIn)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

std::map<std::string, AccountRecord> readStore(const std::string& spec) {
    std::string error;
    // Read-only, so the test can look at the store while the server still writes to it.
    std::unique_ptr<AccountStore> store = openStore(spec, error, StoreAccess::ReadOnly);
    std::map<std::string, AccountRecord> out;
    // EXPECT rather than ASSERT because the function returns a value; the failure is recorded and
    // an empty map comes back.
    EXPECT_TRUE(store) << error;
    if (!store)
        return out;
    std::vector<AccountRecord> records;
    EXPECT_TRUE(store->loadAll(records, error)) << error;
    // Keyed by account; if an account appears twice, the last record wins.
    for (AccountRecord& r : records)
        out[r.account] = std::move(r);
    return out;
}

void crashMidPlay(const std::string& spec) {
    constexpr int kTables = 3;
    // The restarted server gets the same flags, so it reopens the same store with the same tables
    // and seed.
    const std::vector<std::string> flags = {"--store", spec, "--tables", std::to_string(kTables), "--bot-wait",
                                            "off", "--turn-seconds", "5", "--seed", "7", "--stake", "10",
                                            "--start-coins", std::to_string(kStartCoins), "--log-level", "warn"};
    auto server = std::make_unique<ServerProcess>(flags);
    // A deque, because emplace_back leaves earlier elements in place, so the Player pointers in
    // all stay valid.
    std::deque<Player> players;
    std::vector<Player*> all;
    // Four logins at a time, each four dealt before the next log in: the players of table t are
    // players[4t .. 4t+3].
    for (int t = 0; t < kTables; ++t) {
        for (int s = 0; s < kSeats; ++s) {
            Player& p = players.emplace_back();
            p.account = "crash" + std::to_string(t) + std::to_string(s);
            login(p, server->port());
            all.push_back(&p);
        }
        // Looks only at the last kSeats entries of all, which are the table just filled.
        ASSERT_TRUE(pump(all, [&] {
            return std::all_of(all.end() - kSeats, all.end(), [](const Player* p) { return !p->dealt.empty(); });
        })) << server->log();
    }

    // Two rounds everywhere, and in the store: what the kill must not take away.
    ASSERT_TRUE(pump(all, [&] {
        return std::all_of(all.begin(), all.end(), [](const Player* p) { return p->settlements >= 2; });
    })) << server->log();
    std::map<std::string, AccountRecord> before;
    // The store is read at most every 200 ms. After 30 s the predicate returns true anyway, so
    // that the ASSERT_GE below names the missing account.
    auto nextLook = SteadyClock::now();
    const auto lookUntil = SteadyClock::now() + std::chrono::seconds(30);
    ASSERT_TRUE(pump(all, [&] {
        const auto now = SteadyClock::now();
        if (now < nextLook)
            return false;
        nextLook = now + std::chrono::milliseconds(200);
        before = readStore(spec);
        return now > lookUntil || std::all_of(all.begin(), all.end(), [&](const Player* p) {
                   return before.count(p->account) && rounds(before[p->account]) >= 2;
               });
    })) << server->log();
    for (const Player* p : all)
        ASSERT_GE(rounds(before[p->account]), 2) << p->account << " is not in the store half a minute after its rounds";

    // Flat out until every table has settled once more, then the kill, wherever the others stand.
    std::vector<int> seenBefore;
    for (const Player* p : all)
        seenBefore.push_back(p->settlements);
    // The crash happens inside the predicate, at the first pump step where every player has one
    // settlement more than in seenBefore.
    ASSERT_TRUE(pump(all, [&] {
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i]->settlements <= seenBefore[i])
                return false;
        server->crash();
        return true;
    })) << server->log();
    // Whatever the server wrote before it died is still there to read.
    pump(all, [] { return false; }, 5000);

    std::map<std::string, AccountRecord> after = readStore(spec);
    for (int t = 0; t < kTables; ++t) {
        int64_t tableCoins = 0;
        std::optional<int64_t> tableRounds;
        for (int s = 0; s < kSeats; ++s) {
            // Index t*kSeats+s follows the login order; for example, table 2 seat 1 is players[9].
            const Player& p = players[static_cast<size_t>(t * kSeats + s)];
            SCOPED_TRACE(p.account);
            ASSERT_TRUE(after.count(p.account));
            const AccountRecord& r = after[p.account];
            const std::vector<int64_t> seen = ownSettlements(p);
            const int64_t n = rounds(r);
            if (tableRounds)
                EXPECT_EQ(n, *tableRounds) << "a round is in the store for some seats of table " << t << " only";
            tableRounds = n;
            EXPECT_GE(n, rounds(before[p.account])) << "rounds written before the kill are gone";
            // The store may hold one round more than the player saw: the one whose frames the kill
            // cut off.
            EXPECT_LE(n, static_cast<int64_t>(seen.size()) + 1) << "the store holds rounds nobody played";
            // Coins can be recomputed only when every stored round was seen. For example, n=2 with
            // seen {+20,-10,+40} gives kStartCoins+10.
            if (n <= static_cast<int64_t>(seen.size()))
                EXPECT_EQ(r.coins, std::accumulate(seen.begin(), seen.begin() + n, kStartCoins))
                    << "after " << n << " of the " << seen.size() << " settlements seen";
            tableCoins += r.coins;
        }
        // A round moves coins only among its four seats, so the table total stays at four start
        // amounts.
        EXPECT_EQ(tableCoins, kSeats * kStartCoins) << "table " << t << "'s coins do not add up";
    }

    // Restarted on the same store, the first table's accounts play on from the coins it holds.
    server = std::make_unique<ServerProcess>(flags);
    std::deque<Player> again;
    std::vector<Player*> table;
    for (int s = 0; s < kSeats; ++s) {
        Player& p = again.emplace_back();
        // Reuses the first table's accounts, players[0..3].
        p.account = players[static_cast<size_t>(s)].account;
        // The new server may refuse these logins while their seats are still held, so the login is
        // retried.
        ASSERT_TRUE(loginOnceFree(p, server->port())) << p.account << "\n" << server->log();
        table.push_back(&p);
    }
    ASSERT_TRUE(pump(table, [&] {
        return std::all_of(table.begin(), table.end(), [](const Player* p) { return p->settlements >= 1; });
    })) << server->log();
    // A clean exit must give status 0; the store is read after it.
    EXPECT_EQ(server->terminate(), 0) << server->log();
    std::map<std::string, AccountRecord> restarted = readStore(spec);
    for (const Player* p : table) {
        SCOPED_TRACE(p->account);
        const std::vector<int64_t> seen = ownSettlements(*p);
        ASSERT_EQ(seen.size(), 1u);
        // Exactly one round after the restart, so the stored coins are the post-crash coins plus
        // that one settlement.
        EXPECT_EQ(restarted[p->account].coins, after[p->account].coins + seen[0]);
        EXPECT_EQ(rounds(restarted[p->account]), rounds(after[p->account]) + 1);
    }
}

}  // namespace vexal::server::testing
