// The PostgreSQL store against a real PostgreSQL server (the "postgres" fixture's throwaway cluster):
// records as written, batches whole or not at all, seats held by one store at a time and let go
// with a store's connections, lost connections opened again, the schema made once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "pgtest.h"
#include "server/store_postgres.h"

namespace vexal::server::testing {
namespace {

using Claim = AccountStore::Claim;

void PrintTo(const AccountRecord& r, std::ostream* os) {
    *os << r.account << " coins " << r.coins << " score " << r.score << " wins " << r.wins << " losses "
        << r.losses << " logins " << r.loginCount << " disconnects " << r.disconnectCount << " reliefs "
        << r.reliefsToday << "@" << r.reliefDate << " bank " << r.bank << " props {";
    for (auto [id, n] : r.props)
        *os << id << ":" << n << " ";
    *os << "}";
}

AccountRecord record(const std::string& name, int64_t coins, std::map<int, int> props = {}) {
    AccountRecord r;
    r.account = name;
    r.coins = coins;
    r.score = coins / 7 + 3;
    r.wins = static_cast<uint32_t>(coins % 1000) + 1;
    r.losses = 4'000'000'000u;
    r.loginCount = 17;
    r.disconnectCount = 2;
    r.reliefsToday = 3;
    r.reliefDate = 20261211;
    r.bank = coins / 3;
    r.props = std::move(props);
    return r;
}

std::unique_ptr<AccountStore> open(const std::string& uri) {
    std::string error;
    auto store = openPostgresStore(uri, error, [](const std::string&) {});
    EXPECT_TRUE(store) << error;
    return store;
}

// A store's connections close at once when it goes, but the database ends their sessions (and lets
// their locks go) a moment later: asks until the seat is granted, for at most half a minute.
Claim claimOnceFree(AccountStore& store, const std::string& account) {
    std::string error;
    Claim claim = Claim::Failed;
    for (int i = 0; i < 300; ++i) {
        claim = store.claimSeat(account, error);
        if (claim != Claim::HeldElsewhere)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(error, "");
    return claim;
}

std::vector<AccountRecord> everything(AccountStore& store) {
    std::vector<AccountRecord> out;
    std::string error;
    EXPECT_TRUE(store.loadAll(out, error)) << error;
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.account < b.account; });
    return out;
}

TEST(PostgresStore, RecordsComeBackAsWrittenAndAreReplacedWhole) {
    VEXAL_PG_DATABASE(uri);
    auto store = open(uri);
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->shared());
    EXPECT_EQ(store->describe().rfind("PostgreSQL ", 0), 0u) << store->describe();
    EXPECT_TRUE(everything(*store).empty());

    // Names that an array literal or a statement would take apart if they were not quoted right.
    std::vector<AccountRecord> first = {
        record("plain", 100'000, {{1, 2}, {7, 1}}),
        record("say \"hi\", {all} of\\you", 5, {{3, 9}}),
        record("张三 NULL", 1'000'000'000'000'000),
        record("0", 0),
    };
    std::string error;
    ASSERT_TRUE(store->write(first, error)) << error;
    std::vector<AccountRecord> expected = first;
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.account < b.account; });
    EXPECT_EQ(everything(*store), expected);
    for (const AccountRecord& r : first) {
        std::optional<AccountRecord> one;
        ASSERT_TRUE(store->load(r.account, one, error)) << error;
        ASSERT_TRUE(one) << r.account;
        EXPECT_EQ(*one, r);
    }
    std::optional<AccountRecord> none = record("x", 1);
    ASSERT_TRUE(store->load("nobody", none, error)) << error;
    EXPECT_FALSE(none);

    // A record written again replaces the old one whole, props it no longer holds included; a name
    // given twice in one batch keeps its last record; accounts outside the batch stay as they were.
    AccountRecord plain = record("plain", 99'000, {{7, 3}, {11, 1}});
    AccountRecord quoted = record("say \"hi\", {all} of\\you", 6);
    ASSERT_TRUE(store->write({record("plain", 1), quoted, plain}, error)) << error;
    std::vector<AccountRecord> now = everything(*store);
    ASSERT_EQ(now.size(), 4u);
    EXPECT_EQ(now[1], plain);
    EXPECT_EQ(now[2], quoted);
    EXPECT_EQ(now[3], first[2]);

    // Another store on the same database (a restart) finds the same.
    store.reset();
    auto again = open(uri);
    ASSERT_TRUE(again);
    EXPECT_EQ(everything(*again), now);
    std::string version;
    ASSERT_TRUE(querySql(uri, "SELECT value FROM meta WHERE key = 'schema'", version, error)) << error;
    EXPECT_EQ(version, std::to_string(kPostgresSchemaVersion));
}

TEST(PostgresStore, ABatchThatFailsPartwayLeavesNothingOfIt) {
    VEXAL_PG_DATABASE(uri);
    auto store = open(uri);
    ASSERT_TRUE(store);
    const std::vector<AccountRecord> before = {record("ann", 500, {{1, 1}}), record("bob", 700, {{2, 2}})};
    std::string error;
    ASSERT_TRUE(store->write(before, error)) << error;

    // The database refuses bob's props, the last rows the batch writes, after ann's record and props
    // and bob's record have gone in.
    ASSERT_TRUE(runSql(uri, R"(
        CREATE FUNCTION refuse_bob() RETURNS trigger LANGUAGE plpgsql AS $$
        BEGIN
            IF NEW.account = 'bob' THEN RAISE EXCEPTION 'bob refused'; END IF;
            RETURN NEW;
        END $$;
        CREATE TRIGGER refuse_bob BEFORE INSERT ON props FOR EACH ROW EXECUTE FUNCTION refuse_bob();)",
                       error))
        << error;
    EXPECT_FALSE(store->write({record("ann", 400, {{1, 5}}), record("bob", 800, {{2, 1}}), record("cy", 9)}, error));
    EXPECT_NE(error.find("bob refused"), std::string::npos) << error;
    EXPECT_EQ(everything(*store), before);

    // The connection is usable for the next batch.
    ASSERT_TRUE(runSql(uri, "DROP TRIGGER refuse_bob ON props", error)) << error;
    const std::vector<AccountRecord> after = {record("ann", 400, {{1, 5}}), record("bob", 800, {{2, 1}})};
    ASSERT_TRUE(store->write(after, error)) << error;
    EXPECT_EQ(everything(*store), after);
}

TEST(PostgresStore, AnAccountFileIsImportedOnceAndOnlyIntoAnEmptyStore) {
    VEXAL_PG_DATABASE(uri);
    auto store = open(uri);
    ASSERT_TRUE(store);
    using Import = AccountStore::Import;
    const std::vector<AccountRecord> file = {record("ann", 10, {{1, 1}}), record("bob", 20)};
    Import result{};
    std::string error;
    ASSERT_TRUE(store->importAccounts(file, "old.txt", result, error)) << error;
    EXPECT_EQ(result, Import::Imported);
    EXPECT_EQ(everything(*store), file);
    std::string mark;
    ASSERT_TRUE(querySql(uri, "SELECT value FROM meta WHERE key = 'imported'", mark, error)) << error;
    EXPECT_EQ(mark.rfind("old.txt, 2 accounts, ", 0), 0u) << mark;

    ASSERT_TRUE(store->importAccounts({record("cy", 30)}, "old.txt", result, error)) << error;
    EXPECT_EQ(result, Import::ImportedBefore);
    EXPECT_EQ(everything(*store), file);

    // A store that holds accounts of its own takes no import, and an empty import is remembered.
    VEXAL_PG_DATABASE(other);
    auto played = open(other);
    ASSERT_TRUE(played);
    ASSERT_TRUE(played->write({record("dee", 1)}, error)) << error;
    ASSERT_TRUE(played->importAccounts(file, "old.txt", result, error)) << error;
    EXPECT_EQ(result, Import::HoldsAccounts);
    ASSERT_TRUE(runSql(other, "DELETE FROM accounts", error)) << error;
    ASSERT_TRUE(played->importAccounts({}, "empty.txt", result, error)) << error;
    EXPECT_EQ(result, Import::Imported);
    ASSERT_TRUE(played->importAccounts(file, "old.txt", result, error)) << error;
    EXPECT_EQ(result, Import::ImportedBefore);
    EXPECT_TRUE(everything(*played).empty());
}

TEST(PostgresStore, ASeatIsHeldByOneStoreAtATimeAndGoesWithItsConnection) {
    VEXAL_PG_DATABASE(uri);
    auto a = open(uri);
    auto b = open(uri);
    ASSERT_TRUE(a && b);
    std::string error;
    EXPECT_EQ(a->claimSeat("x", error), Claim::Granted) << error;
    EXPECT_EQ(b->claimSeat("x", error), Claim::HeldElsewhere) << error;
    EXPECT_EQ(a->claimSeat("x", error), Claim::Granted) << "the holder asking again";
    EXPECT_EQ(b->claimSeat("y", error), Claim::Granted) << error;
    EXPECT_EQ(a->claimSeat("y", error), Claim::HeldElsewhere) << error;

    // Given up once, however often it was claimed: the other store takes it.
    a->releaseSeat("x");
    EXPECT_EQ(b->claimSeat("x", error), Claim::Granted) << error;
    EXPECT_EQ(a->claimSeat("x", error), Claim::HeldElsewhere) << error;
    b->releaseSeat("nothing held");  // no harm

    // A store that goes without giving its seats up (its process died): the database lets them go.
    b.reset();
    EXPECT_EQ(claimOnceFree(*a, "x"), Claim::Granted);
    EXPECT_EQ(claimOnceFree(*a, "y"), Claim::Granted);
}

TEST(PostgresStore, ALostConnectionIsOpenedAgainOnTheNextCallAndReported) {
    VEXAL_PG_DATABASE(uri);
    std::mutex reportsMutex;
    std::vector<std::string> reports;
    std::string error;
    auto a = openPostgresStore(uri, error, [&](const std::string& line) {
        std::lock_guard lock(reportsMutex);
        reports.push_back(line);
    });
    ASSERT_TRUE(a) << error;
    ASSERT_TRUE(a->write({record("ann", 1)}, error)) << error;
    std::optional<AccountRecord> loaded;
    ASSERT_TRUE(a->load("ann", loaded, error)) << error;
    ASSERT_EQ(a->claimSeat("x", error), Claim::Granted) << error;
    ASSERT_EQ(a->claimSeat("y", error), Claim::Granted) << error;

    // The database ends every connection of the store (a restart, a network cut).
    ASSERT_TRUE(runSql(uri,
                       "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                       "AND pid <> pg_backend_pid()",
                       error))
        << error;
    // Meanwhile another process seats x, which the store's lost connection no longer holds.
    auto b = open(uri);
    ASSERT_TRUE(b);
    EXPECT_EQ(claimOnceFree(*b, "x"), Claim::Granted);

    EXPECT_TRUE(a->write({record("ann", 2)}, error)) << error;
    ASSERT_TRUE(a->load("ann", loaded, error)) << error;
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->coins, 2);
    // The seats are taken back on the new connection where nobody took them meanwhile.
    EXPECT_EQ(a->claimSeat("z", error), Claim::Granted) << error;
    EXPECT_EQ(b->claimSeat("y", error), Claim::HeldElsewhere) << "y is taken back";
    EXPECT_EQ(a->claimSeat("x", error), Claim::HeldElsewhere) << "x is the other store's now";

    std::string all;
    for (const std::string& line : reports)
        all += line + "\n";
    EXPECT_NE(all.find("lost"), std::string::npos) << all;
    EXPECT_NE(all.find("the seat of \"x\" could not be taken back"), std::string::npos) << all;
    EXPECT_EQ(all.find("the seat of \"y\""), std::string::npos) << all;
}

TEST(PostgresStore, TheSchemaIsMadeOnceWhenServersStartTogether) {
    VEXAL_PG_DATABASE(uri);
    constexpr int kServers = 6;
    std::vector<std::string> errors(kServers);
    std::vector<bool> opened(kServers);
    std::vector<std::thread> threads;
    for (int i = 0; i < kServers; ++i)
        threads.emplace_back([&, i] { opened[i] = openPostgresStore(uri, errors[i], [](const std::string&) {}) != nullptr; });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < kServers; ++i)
        EXPECT_TRUE(opened[i]) << errors[i];
    std::string rows, error;
    ASSERT_TRUE(querySql(uri, "SELECT count(*) FROM meta", rows, error)) << error;
    EXPECT_EQ(rows, "1");
}

TEST(PostgresStore, ADatabaseWithANewerSchemaIsLeftAlone) {
    VEXAL_PG_DATABASE(uri);
    ASSERT_TRUE(open(uri));
    std::string error;
    ASSERT_TRUE(runSql(uri, "UPDATE meta SET value = '" + std::to_string(kPostgresSchemaVersion + 1) + "'", error))
        << error;
    EXPECT_FALSE(openPostgresStore(uri, error, [](const std::string&) {}));
    EXPECT_NE(error.find("newer"), std::string::npos) << error;

    EXPECT_FALSE(openPostgresStore("postgresql:///nosuchdb?host=/nonexistent", error, [](const std::string&) {}));
    EXPECT_NE(error.find("cannot connect"), std::string::npos) << error;
}

}  // namespace
}  // namespace vexal::server::testing
