#include "server/store_sqlite.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <map>
#include <mutex>

namespace vexal::server {

namespace {

// The CHECK ranges make writeRecord fail on an out-of-range value, which rolls back the whole
// batch. The cascade on props works only with foreign_keys on, which open sets for writers. INSERT
// OR IGNORE keeps an existing schema row, and open reads that row as the version.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS accounts (
  account TEXT PRIMARY KEY CHECK (length(account) > 0),
  coins INTEGER NOT NULL CHECK (coins BETWEEN 0 AND 1000000000000000),
  score INTEGER NOT NULL CHECK (score BETWEEN 0 AND 1000000000000000),
  wins INTEGER NOT NULL CHECK (wins BETWEEN 0 AND 4294967295),
  losses INTEGER NOT NULL CHECK (losses BETWEEN 0 AND 4294967295),
  logins INTEGER NOT NULL CHECK (logins BETWEEN 0 AND 4294967295),
  disconnects INTEGER NOT NULL CHECK (disconnects BETWEEN 0 AND 4294967295),
  reliefs INTEGER NOT NULL CHECK (reliefs BETWEEN 0 AND 1000),
  relief_date INTEGER NOT NULL CHECK (relief_date = 0 OR relief_date BETWEEN 19700101 AND 99991231),
  bank INTEGER NOT NULL DEFAULT 0 CHECK (bank BETWEEN 0 AND 1000000000000000)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS props (
  account TEXT NOT NULL REFERENCES accounts (account) ON DELETE CASCADE,
  prop INTEGER NOT NULL CHECK (prop >= 0),
  count INTEGER NOT NULL CHECK (count > 0),
  PRIMARY KEY (account, prop)
) WITHOUT ROWID;
INSERT OR IGNORE INTO meta (key, value) VALUES ('schema', '1');
)sql";

// The order fixes the column indices in readAccountRow and the ?1..?10 parameters of the upsert,
// so all three change together.
constexpr const char* kAccountColumns =
    "account, coins, score, wins, losses, logins, disconnects, reliefs, relief_date, bank";

// A prepared statement, reset after each use so that it holds no read open between uses.
class Statement {
public:
    Statement() = default;
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepare(sqlite3* db, const std::string& sql) {
        // On failure SQLite leaves m_stmt null, and the destructor's finalize of null does
        // nothing.
        return sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr) == SQLITE_OK;
    }
    sqlite3_stmt* get() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// Leaves a statement ready for its next use, whichever way the use ended.
struct Use {
    // Holds the raw handle only, so the Statement must outlive the Use.
    explicit Use(const Statement& s) : stmt(s.get()) {}
    // Reset ends the statement's read, so no lock stays held between uses. Clearing the bindings
    // makes a parameter left unbound NULL rather than the previous call's value, which the NOT
    // NULL columns reject.
    ~Use() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    sqlite3_stmt* stmt;
};

void bindText(sqlite3_stmt* s, int i, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary such as the string built for
    // the import mark can be bound. The explicit size keeps embedded NULs.
    sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string columnText(sqlite3_stmt* s, int i) {
    // A NULL column gives a null pointer and so an empty string. The length comes from
    // column_bytes, not from a NUL search.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(s, i))) : std::string();
}

// Indices follow kAccountColumns. The uint32_t casts rely on the schema's CHECK ranges. Props are
// not read here; the callers add them.
AccountRecord readAccountRow(sqlite3_stmt* s) {
    AccountRecord r;
    r.account = columnText(s, 0);
    r.coins = sqlite3_column_int64(s, 1);
    r.score = sqlite3_column_int64(s, 2);
    r.wins = static_cast<uint32_t>(sqlite3_column_int64(s, 3));
    r.losses = static_cast<uint32_t>(sqlite3_column_int64(s, 4));
    r.loginCount = static_cast<uint32_t>(sqlite3_column_int64(s, 5));
    r.disconnectCount = static_cast<uint32_t>(sqlite3_column_int64(s, 6));
    r.reliefsToday = sqlite3_column_int(s, 7);
    r.reliefDate = sqlite3_column_int(s, 8);
    r.bank = sqlite3_column_int64(s, 9);
    return r;
}

// Text for the import mark, in UTC so that it does not depend on the host's zone.
std::string utcNow() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return text;
}

class SqliteStore : public AccountStore {
public:
    explicit SqliteStore(std::string path) : m_path(std::move(path)) {}
    // Finalizing the statements first lets sqlite3_close_v2 close at once rather than leave a
    // zombie connection.
    ~SqliteStore() override {
        m_statements.clear();
        sqlite3_close_v2(m_db);
    }

    bool open(StoreAccess access, std::string& error);

    std::string describe() const override { return "SQLite " + m_path; }
    bool shared() const override { return false; }

    // Map from account name to its index in out. For example, rows "a" and "b" give {a:0, b:1},
    // and a props row ("b", 3, 2) sets out[1].props[3] = 2. A props row with no matching account
    // is skipped. On a false return, out may hold the rows read so far.
    bool loadAll(std::vector<AccountRecord>& out, std::string& error) override {
        std::lock_guard lock(m_mutex);
        out.clear();
        // Both reads in one transaction, so the props belong to the accounts read.
        if (!exec("BEGIN", error))
            return false;
        std::map<std::string, size_t> index;
        {
            Use use(*m_selectAll);
            int rc;
            while ((rc = sqlite3_step(use.stmt)) == SQLITE_ROW) {
                out.push_back(readAccountRow(use.stmt));
                index[out.back().account] = out.size() - 1;
            }
            if (rc != SQLITE_DONE)
                return fail("cannot read the accounts", error);
        }
        {
            Use use(*m_selectAllProps);
            int rc;
            while ((rc = sqlite3_step(use.stmt)) == SQLITE_ROW) {
                auto it = index.find(columnText(use.stmt, 0));
                if (it != index.end())
                    out[it->second].props[sqlite3_column_int(use.stmt, 1)] = sqlite3_column_int(use.stmt, 2);
            }
            if (rc != SQLITE_DONE)
                return fail("cannot read the props", error);
        }
        // A failed COMMIT replaces the error with the database's message and rolls back.
        return exec("COMMIT", error) || fail("cannot read the accounts", error);
    }

    // An absent account leaves out empty and still returns true.
    bool load(const std::string& account, std::optional<AccountRecord>& out, std::string& error) override {
        std::lock_guard lock(m_mutex);
        out.reset();
        if (!exec("BEGIN", error))
            return false;
        {
            Use use(*m_selectOne);
            bindText(use.stmt, 1, account);
            const int rc = sqlite3_step(use.stmt);
            if (rc == SQLITE_ROW)
                out = readAccountRow(use.stmt);
            else if (rc != SQLITE_DONE)
                return fail("cannot read " + account, error);
        }
        // Props are looked up only when the account row exists.
        if (out) {
            Use use(*m_selectProps);
            bindText(use.stmt, 1, account);
            int rc;
            while ((rc = sqlite3_step(use.stmt)) == SQLITE_ROW)
                out->props[sqlite3_column_int(use.stmt, 0)] = sqlite3_column_int(use.stmt, 1);
            if (rc != SQLITE_DONE)
                return fail("cannot read the props of " + account, error);
        }
        return exec("COMMIT", error) || fail("cannot read " + account, error);
    }

    // IMMEDIATE takes the write lock at BEGIN, where the busy timeout waits for it, instead of
    // upgrading partway through. One bad record rolls back every record in the batch. An empty
    // vector commits an empty transaction.
    bool write(const std::vector<AccountRecord>& records, std::string& error) override {
        std::lock_guard lock(m_mutex);
        if (!exec("BEGIN IMMEDIATE", error))
            return false;
        for (const AccountRecord& r : records)
            if (!writeRecord(r, error))
                return rollBack();
        // If COMMIT fails, error keeps COMMIT's message and rollBack ends the transaction.
        return exec("COMMIT", error) || rollBack();
    }

    bool importAccounts(const std::vector<AccountRecord>& records, const std::string& source, Import& result,
                        std::string& error) override {
        std::lock_guard lock(m_mutex);
        // IMMEDIATE: two servers started at once on a new file import once between them.
        if (!exec("BEGIN IMMEDIATE", error))
            return false;
        // The import mark is checked first, so a file both imported and holding accounts reports
        // ImportedBefore. Both early exits roll back, since nothing was written.
        if (!exec("SELECT 1 FROM meta WHERE key = 'imported'", error, true))
            return rollBack();
        if (m_hadRow) {
            result = Import::ImportedBefore;
            return exec("ROLLBACK", error);
        }
        if (!exec("SELECT 1 FROM accounts LIMIT 1", error, true))
            return rollBack();
        if (m_hadRow) {
            result = Import::HoldsAccounts;
            return exec("ROLLBACK", error);
        }
        for (const AccountRecord& r : records)
            if (!writeRecord(r, error))
                return rollBack();
        {
            Use use(*m_insertMeta);
            bindText(use.stmt, 1, "imported");
            // The value records the source, the count of accounts and the UTC time. The meta key
            // is a primary key, so this insert runs at most once per file.
            bindText(use.stmt, 2, source + ", " + std::to_string(records.size()) + " accounts, " + utcNow());
            if (sqlite3_step(use.stmt) != SQLITE_DONE)
                return fail("cannot mark the import", error);
        }
        if (!exec("COMMIT", error))
            return rollBack();
        result = Import::Imported;
        return true;
    }

private:
    // Makes `error` the database's last message after `what`; false, for returning it.
    bool fail(const std::string& what, std::string& error) {
        error = what + ": " + sqlite3_errmsg(m_db);
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    // Ends the transaction under way with nothing of it kept; false, for returning it.
    bool rollBack() {
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    // Runs `sql`; `m_hadRow` tells whether it gave a row.
    bool exec(const char* sql, std::string& error, bool query = false) {
        // Cleared first, so a true from an earlier run never carries over.
        m_hadRow = false;
        // A lambda without captures, which the unary plus turns into the plain function pointer
        // sqlite3_exec takes. It runs once per row of any statement in sql.
        auto seen = [](void* self, int, char**, char**) {
            static_cast<SqliteStore*>(self)->m_hadRow = true;
            return 0;
        };
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql, query ? +seen : nullptr, this, &message) == SQLITE_OK)
            return true;
        // The message sqlite3_exec allocates is freed here; sqlite3_free of null does nothing.
        error = std::string(sql) + ": " + (message ? message : sqlite3_errmsg(m_db));
        sqlite3_free(message);
        return false;
    }

    // The caller must hold a transaction. The upsert, the delete and the inserts leave stored
    // props exactly equal to the record's nonzero ones. For example, stored {1:2, 5:1} and a
    // record {1:3, 5:0} leave {1:3}.
    bool writeRecord(const AccountRecord& r, std::string& error) {
        {
            Use use(*m_upsert);
            bindText(use.stmt, 1, r.account);
            sqlite3_bind_int64(use.stmt, 2, r.coins);
            sqlite3_bind_int64(use.stmt, 3, r.score);
            sqlite3_bind_int64(use.stmt, 4, r.wins);
            sqlite3_bind_int64(use.stmt, 5, r.losses);
            sqlite3_bind_int64(use.stmt, 6, r.loginCount);
            sqlite3_bind_int64(use.stmt, 7, r.disconnectCount);
            sqlite3_bind_int(use.stmt, 8, r.reliefsToday);
            sqlite3_bind_int(use.stmt, 9, r.reliefDate);
            sqlite3_bind_int64(use.stmt, 10, r.bank);
            if (sqlite3_step(use.stmt) != SQLITE_DONE) {
                error = r.account + ": " + sqlite3_errmsg(m_db);
                return false;
            }
        }
        {
            Use use(*m_deleteProps);
            bindText(use.stmt, 1, r.account);
            if (sqlite3_step(use.stmt) != SQLITE_DONE) {
                error = r.account + ": " + sqlite3_errmsg(m_db);
                return false;
            }
        }
        for (const auto& [prop, count] : r.props) {
            // The schema demands count > 0, so inserting a zero would fail the batch.
            if (count == 0)
                continue;  // none held: not listed
            Use use(*m_insertProp);
            bindText(use.stmt, 1, r.account);
            sqlite3_bind_int(use.stmt, 2, prop);
            sqlite3_bind_int(use.stmt, 3, count);
            if (sqlite3_step(use.stmt) != SQLITE_DONE) {
                error = r.account + " prop " + std::to_string(prop) + ": " + sqlite3_errmsg(m_db);
                return false;
            }
        }
        return true;
    }

    // m_statements owns each statement. unique_ptr keeps the returned pointer valid as the vector
    // grows, until the destructor clears it.
    Statement* prepared(const std::string& sql, std::string& error) {
        auto s = std::make_unique<Statement>();
        if (!s->prepare(m_db, sql)) {
            error = "cannot prepare \"" + sql + "\": " + sqlite3_errmsg(m_db);
            return nullptr;
        }
        m_statements.push_back(std::move(s));
        return m_statements.back().get();
    }

    std::string m_path;
    // Needed because the connection is opened with SQLITE_OPEN_NOMUTEX, so SQLite itself does not
    // serialize calls on it.
    std::mutex m_mutex;  // one statement at a time: the writer thread and a login's read
    sqlite3* m_db = nullptr;
    // Set only by exec's row callback when query is true.
    bool m_hadRow = false;
    std::vector<std::unique_ptr<Statement>> m_statements;
    Statement* m_selectAll = nullptr;
    Statement* m_selectAllProps = nullptr;
    Statement* m_selectOne = nullptr;
    Statement* m_selectProps = nullptr;
    Statement* m_upsert = nullptr;
    Statement* m_deleteProps = nullptr;
    Statement* m_insertProp = nullptr;
    Statement* m_insertMeta = nullptr;
};

bool SqliteStore::open(StoreAccess access, std::string& error) {
    const bool readOnly = access == StoreAccess::ReadOnly;
    // Read-only access never creates a file. A writer creates a missing one.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                      SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(m_path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle in m_db, which the destructor closes.
        error = std::string("cannot open ") + m_path + ": " + (m_db ? sqlite3_errmsg(m_db) : "out of memory");
        return false;
    }
    // Extended codes are on, so a primary code such as SQLITE_NOTADB has to be masked out of the
    // low byte.
    sqlite3_extended_result_codes(m_db, 1);
    // The lobby reading, or another process writing, holds a lock for a moment at most.
    sqlite3_busy_timeout(m_db, 10'000);

    // Nothing is written before the file has shown it is a store of ours, or empty.
    std::string why;
    // Fails on a file that is not a database. An empty database gives no row, so m_hadRow stays
    // false.
    if (!exec("SELECT 1 FROM sqlite_master LIMIT 1", why, true)) {
        const int code = sqlite3_errcode(m_db) & 0xFF;
        error = m_path + (code == SQLITE_NOTADB ? " is not an SQLite database" : ": " + why);
        return false;
    }
    if (!m_hadRow) {
        if (readOnly) {
            error = m_path + " holds no accounts store yet";
            return false;
        }
        // Set before the first table: the write-ahead log lets readers read while the server writes.
        if (!exec("PRAGMA journal_mode = WAL", why) || !exec("BEGIN IMMEDIATE", why) || !exec(kSchema, why) ||
            !exec("COMMIT", why)) {
            // Ends the BEGIN if the schema or COMMIT failed after it. why keeps the failing step's
            // message.
            rollBack();
            error = "cannot create the store in " + m_path + ": " + why;
            return false;
        }
    }
    int version = 0;
    {
        sqlite3_stmt* s = nullptr;
        // Preparing fails when the database has no meta table.
        if (sqlite3_prepare_v2(m_db, "SELECT value FROM meta WHERE key = 'schema'", -1, &s, nullptr) != SQLITE_OK) {
            error = m_path + " is an SQLite database but not an accounts store: " + sqlite3_errmsg(m_db);
            return false;
        }
        // A missing schema row leaves version 0, which the check below rejects.
        if (sqlite3_step(s) == SQLITE_ROW)
            version = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
    }
    if (version > kSqliteSchemaVersion) {
        error = m_path + " holds schema version " + std::to_string(version) + ", newer than version " +
                std::to_string(kSqliteSchemaVersion) + " this program knows; it needs a newer vexal-server";
        return false;
    }
    if (version < 1) {
        error = m_path + " is an SQLite database but not an accounts store: no schema version in its meta table";
        return false;
    }
    // Version 1 is the first; the steps from an older version to this one go here.
    if (!readOnly && (!exec("PRAGMA journal_mode = WAL", why) || !exec("PRAGMA synchronous = FULL", why))) {
        // WAL lets readers work during a write. synchronous FULL syncs the log at each commit.
        error = m_path + ": " + why;
        return false;
    }
    // query_only makes SQLite refuse writes on a read-only store. foreign_keys enables the props
    // cascade for writers.
    if (!exec(readOnly ? "PRAGMA query_only = ON" : "PRAGMA foreign_keys = ON", why)) {
        error = m_path + ": " + why;
        return false;
    }
    const std::string columns = kAccountColumns;
    // Stops at the first statement that fails to prepare, with error set. Statements already
    // prepared stay in m_statements and are finalized when the store is destroyed.
    if (!(m_selectAll = prepared("SELECT " + columns + " FROM accounts ORDER BY account", error)) ||
        !(m_selectAllProps = prepared("SELECT account, prop, count FROM props ORDER BY account, prop", error)) ||
        !(m_selectOne = prepared("SELECT " + columns + " FROM accounts WHERE account = ?1", error)) ||
        !(m_selectProps = prepared("SELECT prop, count FROM props WHERE account = ?1 ORDER BY prop", error)) ||
        !(m_upsert = prepared("INSERT INTO accounts (" + columns +
                                  ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) ON CONFLICT (account) DO UPDATE "
                                  "SET coins = ?2, score = ?3, wins = ?4, losses = ?5, logins = ?6, "
                                  "disconnects = ?7, reliefs = ?8, relief_date = ?9, bank = ?10",
                              error)) ||
        !(m_deleteProps = prepared("DELETE FROM props WHERE account = ?1", error)) ||
        !(m_insertProp = prepared("INSERT INTO props (account, prop, count) VALUES (?1, ?2, ?3)", error)) ||
        !(m_insertMeta = prepared("INSERT INTO meta (key, value) VALUES (?1, ?2)", error)))
        return false;
    return true;
}

}  // namespace

// Returns null with error set when open fails, and the store's destructor closes whatever was
// opened.
std::unique_ptr<AccountStore> openSqliteStore(const std::string& path, StoreAccess access, std::string& error) {
    auto store = std::make_unique<SqliteStore>(path);
    if (!store->open(access, error))
        return nullptr;
    return store;
}

}  // namespace vexal::server
