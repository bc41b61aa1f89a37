// The account stores: the SQLite file (every field back, all-or-nothing batches, files that are
// not ours left alone, the one import of an account file) and the directory over a store (only
// what changed is written, a failed write goes again, a shared store's seats are claimed at login
// and let go of once the last record is in).
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "fixtures.h"
#include "server/directory.h"
#include "server/store_sqlite.h"

namespace vexal::server {
namespace {

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs SQL on a database file with the library itself, as another program would.
void runSql(const std::filesystem::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

AccountRecord rec(std::string name, int64_t coins) {
    AccountRecord r;
    r.account = std::move(name);
    r.coins = coins;
    return r;
}

std::map<std::string, AccountRecord> byName(const std::vector<AccountRecord>& records) {
    std::map<std::string, AccountRecord> out;
    for (const AccountRecord& r : records)
        out[r.account] = r;
    return out;
}

std::map<std::string, AccountRecord> loadAllFrom(AccountStore& store) {
    std::vector<AccountRecord> records;
    std::string error;
    EXPECT_TRUE(store.loadAll(records, error)) << error;
    return byName(records);
}

std::unique_ptr<AccountStore> openDb(const std::filesystem::path& path, StoreAccess access = StoreAccess::ReadWrite) {
    std::string error;
    std::unique_ptr<AccountStore> store = openSqliteStore(path.string(), access, error);
    EXPECT_TRUE(store) << error;
    return store;
}

TEST(SqliteStore, EveryFieldComesBackAfterReopening) {
    testing::TempDir dir;
    const auto path = dir.path / "x.db";
    AccountRecord alice{"alice", 100'000, 31, 7, 3, 12, 1, 2, 20261210, 5'000, {{1, 3}, {7, 1}}};
    AccountRecord most{"tab\t%#李四", 1'000'000'000'000'000, 1'000'000'000'000'000, UINT32_MAX, UINT32_MAX,
                       UINT32_MAX, UINT32_MAX, 1000, 99991231, 1'000'000'000'000'000, {{0, INT32_MAX}}};
    AccountRecord none = rec("zero", 0);
    std::string error;
    {
        std::unique_ptr<AccountStore> store = openDb(path);
        ASSERT_TRUE(store);
        EXPECT_TRUE(loadAllFrom(*store).empty());
        ASSERT_TRUE(store->write({alice, most, none}, error)) << error;
    }
    std::unique_ptr<AccountStore> store = openDb(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->describe(), "SQLite " + path.string());
    EXPECT_EQ(loadAllFrom(*store), byName({alice, most, none}));
    std::optional<AccountRecord> one;
    ASSERT_TRUE(store->load(most.account, one, error)) << error;
    EXPECT_EQ(one, most);
    ASSERT_TRUE(store->load("nobody", one, error)) << error;
    EXPECT_FALSE(one);

    // A record written again replaces the props it held: a prop used up is gone, a new one is there.
    alice.props = {{2, 4}};
    alice.coins = 99'000;
    ASSERT_TRUE(store->write({alice}, error)) << error;
    ASSERT_TRUE(store->load("alice", one, error)) << error;
    EXPECT_EQ(one, alice);
}

TEST(SqliteStore, ABatchIsWrittenWholeOrNotAtAll) {
    testing::TempDir dir;
    std::unique_ptr<AccountStore> store = openDb(dir.path / "x.db");
    ASSERT_TRUE(store);
    std::string error;
    ASSERT_TRUE(store->write({rec("a", 1), rec("b", 2)}, error)) << error;
    const auto before = loadAllFrom(*store);

    // The bad record comes last, after others of the batch went in: none of them stays.
    AccountRecord badProp = rec("b", 20);
    badProp.props = {{3, -1}};
    AccountRecord badCoins = rec("b", -5);
    AccountRecord badDate = rec("b", 5);
    badDate.reliefDate = 123;
    for (const AccountRecord& bad : {badProp, badCoins, badDate}) {
        error.clear();
        EXPECT_FALSE(store->write({rec("a", 10), rec("c", 30), bad}, error));
        EXPECT_NE(error.find("CHECK"), std::string::npos) << error;
        EXPECT_EQ(loadAllFrom(*store), before);
    }
    // The store takes the next batch as if nothing had happened.
    ASSERT_TRUE(store->write({rec("a", 10), rec("c", 30)}, error)) << error;
    EXPECT_EQ(loadAllFrom(*store), byName({rec("a", 10), rec("b", 2), rec("c", 30)}));
}

// A file the server cannot take as its store is refused, and not a byte of it changes.
TEST(SqliteStore, RefusesFilesThatAreNotItsStoreAndLeavesThemAsTheyWere) {
    testing::TempDir dir;
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        const char* why;
    };
    const Case cases[] = {
        {"an account text file",
         [](const auto& p) { writeBytes(p, "# vexal accounts 1\nalice\t5\t0\t0\t0\t0\t0\t0\t-\n"); },
         "is not an SQLite database"},
        {"a damaged database",
         [](const auto& p) {
             runSql(p, "CREATE TABLE t (x); INSERT INTO t VALUES (1);");
             std::string bytes = fileBytes(p);
             for (size_t i = 0; i < 16; ++i)
                 bytes[i] = 'X';  // the header
             writeBytes(p, bytes);
         },
         "is not an SQLite database"},
        {"another program's database", [](const auto& p) { runSql(p, "CREATE TABLE t (x);"); },
         "not an accounts store"},
        {"a store of a newer schema",
         [](const auto& p) {
             openDb(p).reset();
             runSql(p, "UPDATE meta SET value = '2' WHERE key = 'schema';");
         },
         "holds schema version 2, newer than version 1"},
    };
    for (const Case& c : cases) {
        const auto path = dir.path / (std::string(c.name) + ".db");
        c.make(path);
        const std::string before = fileBytes(path);
        for (StoreAccess access : {StoreAccess::ReadWrite, StoreAccess::ReadOnly}) {
            std::string error;
            EXPECT_FALSE(openSqliteStore(path.string(), access, error)) << c.name;
            EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
        }
        EXPECT_EQ(fileBytes(path), before) << c.name;
    }
    // A reader never makes a file that is not there.
    std::string error;
    EXPECT_FALSE(openSqliteStore((dir.path / "none.db").string(), StoreAccess::ReadOnly, error));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "none.db"));
}

// What the sqlite3 program shows of a database; empty when the program is not installed.
std::string dump(const std::filesystem::path& path) {
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0)
        return {};
    std::string out;
    if (FILE* p = popen(("sqlite3 '" + path.string() + "' .dump").c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, got);
        pclose(p);
    }
    return out;
}

TEST(SqliteStore, AnAccountFileIsImportedOnceOnTheFirstStart) {
    testing::TempDir dir;
    const std::string db = (dir.path / "x.db").string();
    const std::string old = (dir.path / "old.txt").string();
    const AccountRecord banker{"banker", 300, 10, 2, 1, 5, 0, 1, 20261210, 7'000, {{4, 2}}};
    writeBytes(old, formatAccounts({rec("alice", 100'000), banker}) + "broken\t12x\t0\t0\t0\t0\t0\t0\t-\n");
    std::ostringstream logText;
    Logger log(&logText, LogLevel::Info);
    auto start = [&](const std::string& store, const std::string& file) {
        logText.str("");
        return openServerStore(store, file, log);
    };

    std::unique_ptr<AccountStore> store = start(db, old);
    ASSERT_TRUE(store);
    EXPECT_NE(logText.str().find("accounts: imported 2 from " + old + " into SQLite " + db), std::string::npos)
        << logText.str();
    EXPECT_NE(logText.str().find("line 4: bad coins, line skipped"), std::string::npos) << logText.str();
    EXPECT_EQ(loadAllFrom(*store), byName({rec("alice", 100'000), banker}));
    store.reset();
    if (const std::string shown = dump(db); !shown.empty()) {
        EXPECT_NE(shown.find("INSERT INTO accounts VALUES('alice',100000,"), std::string::npos) << shown;
        EXPECT_NE(shown.find("INSERT INTO accounts VALUES('banker',300,10,2,1,5,0,1,20261210,7000);"),
                  std::string::npos)
            << shown;
        EXPECT_NE(shown.find("INSERT INTO props VALUES('banker',4,2);"), std::string::npos) << shown;
    }

    // The next start finds the import made: the file, changed since, is not read into it again.
    writeBytes(old, formatAccounts({rec("alice", 1), rec("carl", 5)}));
    store = start(db, old);
    ASSERT_TRUE(store);
    EXPECT_NE(logText.str().find("is not imported again"), std::string::npos) << logText.str();
    EXPECT_EQ(loadAllFrom(*store), byName({rec("alice", 100'000), banker}));

    // An empty file's import counts as made, too.
    const std::string emptyDb = (dir.path / "empty.db").string();
    const std::string emptyFile = (dir.path / "empty.txt").string();
    writeBytes(emptyFile, "# vexal accounts 1\n");
    ASSERT_TRUE(start(emptyDb, emptyFile));
    EXPECT_NE(logText.str().find("imported 0 from"), std::string::npos) << logText.str();
    writeBytes(emptyFile, formatAccounts({rec("late", 5)}));
    store = start(emptyDb, emptyFile);
    EXPECT_TRUE(loadAllFrom(*store).empty());

    // A store that holds accounts of its own takes no import.
    const std::string used = (dir.path / "used.db").string();
    std::string error;
    ASSERT_TRUE(openDb(used)->write({rec("own", 9)}, error)) << error;
    store = start(used, old);
    EXPECT_NE(logText.str().find("holds accounts already"), std::string::npos) << logText.str();
    EXPECT_EQ(loadAllFrom(*store), byName({rec("own", 9)}));

    // A store that cannot be opened stops the start, saying why.
    writeBytes(dir.path / "text.db", "not a database at all, but long enough to have a header of a kind\n");
    try {
        start((dir.path / "text.db").string(), "");
        ADD_FAILURE() << "a file that is not a database was taken as the store";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("is not an SQLite database"), std::string::npos) << e.what();
    }
}

// A store standing in for a database: it keeps rows in memory, writes fail on demand, a write can
// be held at a gate, and every call is listed in order.
class FakeStore : public AccountStore {
public:
    explicit FakeStore(bool shared) : m_shared(shared) {}

    std::string describe() const override { return "fake"; }
    bool shared() const override { return m_shared; }
    bool loadAll(std::vector<AccountRecord>& out, std::string&) override {
        std::lock_guard lock(mutex);
        note("loadAll");
        for (const auto& [name, r] : rows)
            out.push_back(r);
        return true;
    }
    bool load(const std::string& account, std::optional<AccountRecord>& out, std::string&) override {
        std::lock_guard lock(mutex);
        note("load " + account);
        out.reset();
        if (auto it = rows.find(account); it != rows.end())
            out = it->second;
        return true;
    }
    bool write(const std::vector<AccountRecord>& records, std::string& error) override {
        std::unique_lock lock(mutex);
        ++writesEntered;
        changed.notify_all();
        changed.wait(lock, [this] { return !gateClosed; });
        std::string names;
        for (const AccountRecord& r : records)
            names += (names.empty() ? "" : ",") + r.account;
        if (failWrites) {
            note("failed " + names);
            error = "disk full";
            return false;
        }
        note("write " + names);
        for (const AccountRecord& r : records)
            rows[r.account] = r;
        return true;
    }
    Claim claimSeat(const std::string& account, std::string& error) override {
        std::lock_guard lock(mutex);
        note("claim " + account);
        if (failClaims.count(account)) {
            error = "connection lost";
            return Claim::Failed;
        }
        return heldElsewhere.count(account) ? Claim::HeldElsewhere : Claim::Granted;
    }
    void releaseSeat(const std::string& account) override {
        std::lock_guard lock(mutex);
        note("release " + account);
    }

    std::vector<std::string> takeCalls() {
        std::lock_guard lock(mutex);
        return std::exchange(calls, {});
    }
    void setGate(bool closed) {
        std::lock_guard lock(mutex);
        gateClosed = closed;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, AccountRecord> rows;
    std::set<std::string> heldElsewhere, failClaims;
    bool failWrites = false;
    bool gateClosed = false;
    int writesEntered = 0;

private:
    void note(std::string call) { calls.push_back(std::move(call)); }
    bool m_shared;
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

TEST(DirectoryOverAStore, WritesOnlyTheChangedRecordsASettlementInOneBatch) {
    auto owned = std::make_unique<FakeStore>(false);
    FakeStore& store = *owned;
    for (const char* name : {"a", "b", "c"})
        store.rows[name] = rec(name, 100);
    Logger quiet(nullptr, LogLevel::Silent);
    Directory directory(1, 1, std::move(owned), quiet);
    EXPECT_EQ(directory.account("c")->coins, 100);
    Profile a = *directory.claim("a", 0, 5, false);
    Profile b = *directory.claim("b", 0, 5, false);
    directory.flush();
    EXPECT_EQ(store.takeCalls(), Calls({"loadAll"}));

    // A settlement and the relief it brought: one batch, and nothing of the account not involved.
    a.coins = 150;
    b.coins = 20'000;
    b.reliefsToday = 1;
    directory.update({a, b});
    directory.persist();
    directory.flush();
    EXPECT_EQ(store.takeCalls(), Calls({"write a,b"}));
    EXPECT_EQ(store.rows["b"], static_cast<AccountRecord>(b));

    // A failed write keeps its records: they go again with the next batch.
    store.failWrites = true;
    a.coins = 160;
    directory.update({a});
    directory.persist();
    directory.flush();
    EXPECT_EQ(store.takeCalls(), Calls({"failed a"}));
    store.failWrites = false;
    b.coins = 19'000;
    directory.update({b});
    directory.persist();
    directory.flush();
    EXPECT_EQ(store.takeCalls(), Calls({"write a,b"}));
    EXPECT_EQ(store.rows["a"].coins, 160);
}

TEST(DirectoryOverAStore, ASharedStoreSeatsAnAccountOnOneServerAndReadsItAtLogin) {
    auto owned = std::make_unique<FakeStore>(true);
    FakeStore& store = *owned;
    store.rows["alice"] = rec("alice", 500);
    store.heldElsewhere = {"bob"};
    store.failClaims = {"carl"};
    std::ostringstream logText;
    Logger log(&logText, LogLevel::Info);
    Directory directory(2, 2, std::move(owned), log);
    EXPECT_EQ(store.takeCalls(), Calls{});  // nothing is read at start: other servers write too
    EXPECT_FALSE(directory.account("alice"));

    // Seated elsewhere, or the store could not say: refused.
    EXPECT_FALSE(directory.claim("bob", 0, 1000, true));
    EXPECT_FALSE(directory.claim("carl", 0, 1000, true));
    EXPECT_EQ(store.takeCalls(), Calls({"claim bob", "claim carl"}));
    EXPECT_NE(logText.str().find("cannot claim carl in fake: connection lost"), std::string::npos);
    EXPECT_FALSE(directory.hallOf("bob"));

    std::optional<Profile> alice = directory.claim("alice", 1, 1000, true);
    ASSERT_TRUE(alice);
    EXPECT_EQ(alice->coins, 500);
    EXPECT_EQ(alice->loginCount, 1u);
    EXPECT_EQ(directory.hallOf("alice"), 1);
    EXPECT_FALSE(directory.claim("alice", 0, 1000, true));  // seated here: no second seat
    EXPECT_EQ(store.takeCalls(), Calls({"claim alice", "load alice"}));

    // Leaving: the seat goes back to the store only after the record it left is written.
    alice->coins = 700;
    directory.release(*alice);
    directory.persist();
    directory.flush();
    EXPECT_EQ(store.takeCalls(), Calls({"write alice", "release alice"}));

    // Played on another server meanwhile: the next login here reads the store, not its memory.
    store.rows["alice"].coins = 900;
    alice = directory.claim("alice", 0, 1000, false);
    ASSERT_TRUE(alice);
    EXPECT_EQ(alice->coins, 900);
    EXPECT_EQ(store.takeCalls(), Calls({"claim alice", "load alice"}));

    // Back before the record of leaving is written: this server holds the seat still, its memory
    // is the truth, and the seat is not let go of once that record is in.
    alice->coins = 950;
    store.setGate(true);
    directory.release(*alice);
    directory.persist();
    {
        std::unique_lock lock(store.mutex);
        store.changed.wait(lock, [&] { return store.writesEntered == 2; });
    }
    std::optional<Profile> again = directory.claim("alice", 0, 1000, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->coins, 950);
    store.setGate(false);
    directory.flush();
    EXPECT_EQ(store.takeCalls(), Calls({"write alice"}));

    // A login that found no table gives the seat back without a record to write.
    directory.release(*again);
    directory.persist();
    directory.flush();
    EXPECT_EQ(store.takeCalls(), Calls({"write alice", "release alice"}));
    ASSERT_TRUE(directory.claim("alice", 0, 1000, false));
    directory.unclaim("alice");
    directory.flush();
    EXPECT_EQ(store.takeCalls(), Calls({"claim alice", "load alice", "release alice"}));

    // A new account is written with its first login.
    ASSERT_TRUE(directory.claim("dora", 0, 1000, true));
    directory.persist();
    directory.flush();
    EXPECT_EQ(store.takeCalls(), Calls({"claim dora", "load dora", "write dora"}));
    EXPECT_EQ(store.rows["dora"].coins, 1000);
    EXPECT_EQ(store.rows["dora"].loginCount, 1u);
}

}  // namespace
}  // namespace vexal::server
