#include "server/store_postgres.h"

#include <libpq-fe.h>

#include <charconv>
#include <chrono>
#include <ctime>
#include <iostream>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace vexal::server {

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// The two-key advisory locks live apart from the one-key ones the seats take, so the schema's lock
// can never meet an account's.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(1986358380, 1)";

// The SQLite store's tables and checks, in PostgreSQL's types.
constexpr const char* kCreateSchema = R"(
CREATE TABLE accounts (
    account     TEXT PRIMARY KEY CHECK (length(account) > 0),
    coins       BIGINT NOT NULL CHECK (coins BETWEEN 0 AND 1000000000000000),
    score       BIGINT NOT NULL CHECK (score BETWEEN 0 AND 1000000000000000),
    wins        BIGINT NOT NULL CHECK (wins BETWEEN 0 AND 4294967295),
    losses      BIGINT NOT NULL CHECK (losses BETWEEN 0 AND 4294967295),
    logins      BIGINT NOT NULL CHECK (logins BETWEEN 0 AND 4294967295),
    disconnects BIGINT NOT NULL CHECK (disconnects BETWEEN 0 AND 4294967295),
    reliefs     INTEGER NOT NULL CHECK (reliefs BETWEEN 0 AND 1000),
    relief_date INTEGER NOT NULL CHECK (relief_date = 0 OR relief_date BETWEEN 19700101 AND 99991231),
    bank        BIGINT NOT NULL DEFAULT 0 CHECK (bank BETWEEN 0 AND 1000000000000000)
);
CREATE TABLE props (
    account TEXT NOT NULL REFERENCES accounts (account) ON DELETE CASCADE,
    prop    INTEGER NOT NULL CHECK (prop >= 0),
    count   INTEGER NOT NULL CHECK (count > 0),
    PRIMARY KEY (account, prop)
);
)";

constexpr const char* kAccountColumns =
    "account, coins, score, wins, losses, logins, disconnects, reliefs, relief_date, bank";

// One batch of records as arrays, unnested into rows on the server: a batch is a handful of
// statements whatever its size, not a round trip per account.
constexpr const char* kUpsertAccounts = R"(
INSERT INTO accounts (account, coins, score, wins, losses, logins, disconnects, reliefs, relief_date, bank)
SELECT * FROM unnest($1::text[], $2::bigint[], $3::bigint[], $4::bigint[], $5::bigint[], $6::bigint[],
                     $7::bigint[], $8::integer[], $9::integer[], $10::bigint[])
ON CONFLICT (account) DO UPDATE SET
    coins = excluded.coins, score = excluded.score, wins = excluded.wins, losses = excluded.losses,
    logins = excluded.logins, disconnects = excluded.disconnects, reliefs = excluded.reliefs,
    relief_date = excluded.relief_date, bank = excluded.bank
)";
constexpr const char* kDeleteProps = "DELETE FROM props WHERE account = ANY($1::text[])";
constexpr const char* kInsertProps =
    "INSERT INTO props (account, prop, count) SELECT * FROM unnest($1::text[], $2::integer[], $3::integer[])";

// libpq's messages span lines ("...failed: ...\n\tIs the server running...?"): one log line each.
std::string oneLine(const char* raw) {
    std::string text;
    for (const char* c = raw; *c; ++c) {
        if (*c == '\n' || *c == '\t') {
            if (!text.empty() && text.back() != ' ')
                text += ' ';
        } else {
            text += *c;
        }
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string message(PGconn* conn) { return conn ? oneLine(PQerrorMessage(conn)) : "out of memory"; }

std::string message(PGconn* conn, const Result& result) {
    if (!result)
        return message(conn);
    std::string text = oneLine(PQresultErrorMessage(result.get()));
    return text.empty() ? message(conn) : text;
}

Result exec(PGconn* conn, const char* sql) { return Result(PQexec(conn, sql), &PQclear); }

Result exec(PGconn* conn, const char* sql, const std::vector<std::string>& params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const std::string& p : params)
        values.push_back(p.c_str());
    return Result(PQexecParams(conn, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                               nullptr, 0),
                  &PQclear);
}

bool succeeded(const Result& r) {
    if (!r)
        return false;
    const ExecStatusType status = PQresultStatus(r.get());
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// Runs a statement that returns no rows; false with the database's reason.
bool run(PGconn* conn, const char* sql, std::string& error) {
    Result r = exec(conn, sql);
    if (succeeded(r))
        return true;
    error = message(conn, r);
    return false;
}

bool run(PGconn* conn, const char* sql, const std::vector<std::string>& params, std::string& error) {
    Result r = exec(conn, sql, params);
    if (succeeded(r))
        return true;
    error = message(conn, r);
    return false;
}

// A transaction that ends in a rollback unless committed; the rollback is skipped on a connection
// that is gone, where the database has undone it already.
class Transaction {
public:
    Transaction(PGconn* conn, const char* begin, std::string& error) : m_conn(conn) {
        m_open = run(conn, begin, error);
    }
    ~Transaction() {
        if (m_open && PQstatus(m_conn) == CONNECTION_OK)
            exec(m_conn, "ROLLBACK");
    }
    bool open() const { return m_open; }
    bool commit(std::string& error) {
        m_open = false;
        return run(m_conn, "COMMIT", error);
    }

private:
    PGconn* m_conn;
    bool m_open = false;
};

// An array literal of text values: every element quoted, with its quotes and backslashes escaped.
bool textArray(const std::vector<const std::string*>& values, std::string& out, std::string& error) {
    out = "{";
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i]->find('\0') != std::string::npos) {
            error = "an account name holds a NUL byte, which the database cannot store";
            return false;
        }
        if (i)
            out += ',';
        out += '"';
        for (char c : *values[i]) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    out += '}';
    return true;
}

template <typename T>
void appendNumber(std::string& array, T value) {
    array += array.size() == 1 ? "" : ",";
    array += std::to_string(value);
}

template <typename T>
bool field(PGresult* r, int row, int column, T& out, int64_t lo, int64_t hi) {
    const char* text = PQgetvalue(r, row, column);
    const char* end = text + PQgetlength(r, row, column);
    int64_t v = 0;
    auto [ptr, ec] = std::from_chars(text, end, v);
    if (ec != std::errc() || ptr != end || v < lo || v > hi)
        return false;
    out = static_cast<T>(v);
    return true;
}

// The rows of an accounts query (in kAccountColumns order) and of a props query (account, prop,
// count), joined into records.
bool readRecords(PGresult* accounts, PGresult* props, std::vector<AccountRecord>& out, std::string& error) {
    constexpr int64_t kU32 = std::numeric_limits<uint32_t>::max();
    constexpr int64_t kI64 = std::numeric_limits<int64_t>::max();
    std::map<std::string, size_t> index;
    const int rows = PQntuples(accounts);
    out.reserve(out.size() + static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        AccountRecord r;
        r.account.assign(PQgetvalue(accounts, i, 0), static_cast<size_t>(PQgetlength(accounts, i, 0)));
        if (!field(accounts, i, 1, r.coins, -kI64, kI64) || !field(accounts, i, 2, r.score, -kI64, kI64) ||
            !field(accounts, i, 3, r.wins, 0, kU32) || !field(accounts, i, 4, r.losses, 0, kU32) ||
            !field(accounts, i, 5, r.loginCount, 0, kU32) || !field(accounts, i, 6, r.disconnectCount, 0, kU32) ||
            !field(accounts, i, 7, r.reliefsToday, 0, 1'000'000) ||
            !field(accounts, i, 8, r.reliefDate, 0, 99'991'231) || !field(accounts, i, 9, r.bank, -kI64, kI64)) {
            error = "account \"" + r.account + "\" holds a value out of range";
            return false;
        }
        index[r.account] = out.size();
        out.push_back(std::move(r));
    }
    for (int i = 0; i < PQntuples(props); ++i) {
        auto it = index.find(std::string(PQgetvalue(props, i, 0), static_cast<size_t>(PQgetlength(props, i, 0))));
        int prop = 0, count = 0;
        if (it == index.end())
            continue;
        if (!field(props, i, 1, prop, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()) ||
            !field(props, i, 2, count, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())) {
            error = "a prop of account \"" + it->first + "\" holds a value out of range";
            return false;
        }
        out[it->second].props[prop] = count;
    }
    return true;
}

std::string utcNow() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return text;
}

// A batch of records as the arrays its statements take.
class Batch {
public:
    bool build(const std::vector<AccountRecord>& records, std::string& error) {
        // A record given twice is written as last given: one upsert may not touch a row twice.
        std::map<std::string_view, const AccountRecord*> latest;
        for (const AccountRecord& r : records)
            latest[r.account] = &r;
        std::vector<const std::string*> names, propNames;
        std::string coins = "{", score = "{", wins = "{", losses = "{", logins = "{", disconnects = "{",
                    reliefs = "{", reliefDates = "{", bank = "{";
        m_propIds = m_propCounts = "{";
        for (const auto& [name, r] : latest) {
            names.push_back(&r->account);
            appendNumber(coins, r->coins);
            appendNumber(score, r->score);
            appendNumber(wins, r->wins);
            appendNumber(losses, r->losses);
            appendNumber(logins, r->loginCount);
            appendNumber(disconnects, r->disconnectCount);
            appendNumber(reliefs, r->reliefsToday);
            appendNumber(reliefDates, r->reliefDate);
            appendNumber(bank, r->bank);
            for (const auto& [prop, count] : r->props) {
                propNames.push_back(&r->account);
                appendNumber(m_propIds, prop);
                appendNumber(m_propCounts, count);
            }
        }
        for (std::string* a : {&coins, &score, &wins, &losses, &logins, &disconnects, &reliefs, &reliefDates, &bank,
                               &m_propIds, &m_propCounts})
            *a += '}';
        std::string accounts;
        if (!textArray(names, accounts, error) || !textArray(propNames, m_propAccounts, error))
            return false;
        m_hasProps = !propNames.empty();
        m_upsert = {accounts, coins, score, wins, losses, logins, disconnects, reliefs, reliefDates, bank};
        return true;
    }

    // Inside a transaction the caller commits.
    bool apply(PGconn* c, std::string& error) const {
        return run(c, kUpsertAccounts, m_upsert, error) && run(c, kDeleteProps, {m_upsert[0]}, error) &&
               (!m_hasProps || run(c, kInsertProps, {m_propAccounts, m_propIds, m_propCounts}, error));
    }

private:
    std::vector<std::string> m_upsert;
    std::string m_propAccounts, m_propIds, m_propCounts;
    bool m_hasProps = false;
};

// One connection to the database and the lock that keeps it to one thread at a time.
class Link {
public:
    Link(std::string uri, std::string role) : m_uri(std::move(uri)), m_role(std::move(role)) {}
    ~Link() {
        if (m_conn)
            PQfinish(m_conn);
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    std::mutex mutex;

    PGconn* conn() const { return m_conn; }
    // The connection broke during the last statement.
    bool lost() const { return m_conn && PQstatus(m_conn) != CONNECTION_OK; }

    // Opens the connection if there is none or it was lost. `reopened`: a lost one was replaced.
    bool ready(std::string& error, bool& reopened) {
        reopened = false;
        if (m_conn && PQstatus(m_conn) == CONNECTION_OK)
            return true;
        reopened = m_conn != nullptr;
        if (m_conn)
            PQfinish(m_conn);
        // Later keywords override earlier ones: the URI may set its own time limit, never the encoding
        // (account names are UTF-8).
        const char* keys[] = {"connect_timeout", "application_name", "dbname", "client_encoding", nullptr};
        const char* values[] = {"10", "vexal-server", m_uri.c_str(), "UTF8", nullptr};
        m_conn = PQconnectdbParams(keys, values, 1);
        if (m_conn && PQstatus(m_conn) == CONNECTION_OK) {
            // The database's notices ("relation already exists, skipping") are no news for the log.
            PQsetNoticeProcessor(m_conn, [](void*, const char*) {}, nullptr);
            return true;
        }
        error = "cannot connect to the database (" + m_role + "): " + message(m_conn);
        if (m_conn)
            PQfinish(m_conn);
        m_conn = nullptr;
        return false;
    }

private:
    std::string m_uri;
    std::string m_role;
    PGconn* m_conn = nullptr;
};

class PostgresStore final : public AccountStore {
public:
    PostgresStore(const std::string& uri, std::function<void(const std::string&)> report)
        : m_writer(uri, "writes"), m_reader(uri, "reads"), m_seats(uri, "seats"), m_report(std::move(report)) {}

    bool start(std::string& error) {
        std::lock_guard lock(m_writer.mutex);
        bool reopened = false;
        if (!m_writer.ready(error, reopened))
            return false;
        PGconn* c = m_writer.conn();
        m_describe = std::string("PostgreSQL ") + PQhost(c) + ":" + PQport(c) + "/" + PQdb(c);
        return createSchema(c, error);
    }

    std::string describe() const override { return m_describe; }
    bool shared() const override { return true; }

    bool loadAll(std::vector<AccountRecord>& out, std::string& error) override {
        return withLink(m_reader, error, [&](PGconn* c) {
            std::vector<AccountRecord> records;
            if (!readAccounts(c, nullptr, records, error))
                return false;
            out = std::move(records);
            return true;
        });
    }

    bool load(const std::string& account, std::optional<AccountRecord>& out, std::string& error) override {
        return withLink(m_reader, error, [&](PGconn* c) {
            std::vector<AccountRecord> records;
            if (!readAccounts(c, &account, records, error))
                return false;
            out.reset();
            if (!records.empty())
                out = std::move(records.front());
            return true;
        });
    }

    bool write(const std::vector<AccountRecord>& records, std::string& error) override {
        if (records.empty())
            return true;
        Batch batch;
        if (!batch.build(records, error))
            return false;
        // Each record is whole, so a batch repeated on a new connection after the old one broke (its
        // commit perhaps done, perhaps not) leaves the same rows.
        return withLink(m_writer, error, [&](PGconn* c) {
            Transaction t(c, "BEGIN", error);
            return t.open() && batch.apply(c, error) && t.commit(error);
        });
    }

    bool importAccounts(const std::vector<AccountRecord>& records, const std::string& source, Import& result,
                        std::string& error) override {
        Batch batch;
        if (!records.empty() && !batch.build(records, error))
            return false;
        const std::string mark = source + ", " + std::to_string(records.size()) + " accounts, " + utcNow();
        return withLink(m_writer, error, [&](PGconn* c) {
            // Under the schema's lock: two servers started at once on an empty database import once.
            Transaction t(c, "BEGIN", error);
            if (!t.open() || !run(c, kSchemaLock, error))
                return false;
            Result imported = exec(c, "SELECT 1 FROM meta WHERE key = 'imported'");
            Result any = exec(c, "SELECT 1 FROM accounts LIMIT 1");
            if (!succeeded(imported) || !succeeded(any)) {
                error = message(c, succeeded(imported) ? any : imported);
                return false;
            }
            if (PQntuples(imported.get()) > 0) {
                result = Import::ImportedBefore;
                return true;
            }
            if (PQntuples(any.get()) > 0) {
                result = Import::HoldsAccounts;
                return true;
            }
            if ((!records.empty() && !batch.apply(c, error)) ||
                !run(c, "INSERT INTO meta (key, value) VALUES ('imported', $1)", {mark}, error) || !t.commit(error))
                return false;
            result = Import::Imported;
            return true;
        });
    }

    Claim claimSeat(const std::string& account, std::string& error) override {
        std::lock_guard lock(m_seats.mutex);
        if (m_held.count(account))
            return Claim::Granted;
        const std::vector<std::string> key = {std::to_string(seatLockKey(account))};
        for (int attempt = 0;; ++attempt) {
            if (!seatLinkReady(error))
                return Claim::Failed;
            Result r = exec(m_seats.conn(), "SELECT pg_try_advisory_lock($1::bigint)", key);
            if (succeeded(r) && PQntuples(r.get()) == 1) {
                if (PQgetvalue(r.get(), 0, 0)[0] != 't')
                    return Claim::HeldElsewhere;
                m_held.insert(account);
                return Claim::Granted;
            }
            error = message(m_seats.conn(), r);
            if (attempt > 0 || !m_seats.lost())
                return Claim::Failed;
        }
    }

    void releaseSeat(const std::string& account) override {
        std::lock_guard lock(m_seats.mutex);
        if (!m_held.erase(account))
            return;
        // A lost connection took the lock with it; a new one never held it.
        if (!m_seats.conn() || m_seats.lost())
            return;
        Result r = exec(m_seats.conn(), "SELECT pg_advisory_unlock($1::bigint)",
                        {std::to_string(seatLockKey(account))});
        if (!succeeded(r))
            m_report("store: cannot give up the seat of \"" + account + "\": " + message(m_seats.conn(), r));
    }

private:
    // Runs `body` on the link's connection under its lock; when the connection is found broken, it
    // is opened again and `body` runs once more.
    template <typename Body>
    bool withLink(Link& link, std::string& error, Body body) {
        std::lock_guard lock(link.mutex);
        for (int attempt = 0;; ++attempt) {
            bool reopened = false;
            if (!link.ready(error, reopened))
                return false;
            if (reopened)
                m_report("store: the connection to " + m_describe + " was lost and is open again");
            if (body(link.conn()))
                return true;
            if (attempt > 0 || !link.lost())
                return false;
            m_report("store: " + error + "; opening the connection again");
        }
    }

    // The seat connection, opened again if it was lost. The database let go of every seat lock with
    // the old connection, so they are taken again; one that another process took meanwhile is
    // reported and forgotten (that process holds the seat now).
    bool seatLinkReady(std::string& error) {
        bool reopened = false;
        if (!m_seats.ready(error, reopened))
            return false;
        if (!reopened)
            return true;
        m_report("store: the seat connection to " + m_describe + " was lost and is open again; " +
                 std::to_string(m_held.size()) + " seat(s) to take back");
        for (auto it = m_held.begin(); it != m_held.end();) {
            Result r = exec(m_seats.conn(), "SELECT pg_try_advisory_lock($1::bigint)",
                            {std::to_string(seatLockKey(*it))});
            if (succeeded(r) && PQntuples(r.get()) == 1 && PQgetvalue(r.get(), 0, 0)[0] == 't') {
                ++it;
                continue;
            }
            m_report("store: the seat of \"" + *it + "\" could not be taken back: " +
                     (succeeded(r) ? std::string("another process holds it") : message(m_seats.conn(), r)));
            it = m_held.erase(it);
        }
        return true;
    }

    bool createSchema(PGconn* c, std::string& error) {
        // Two servers started at once would both find no tables and both create them; the lock makes
        // the second wait and then find them.
        Transaction t(c, "BEGIN", error);
        if (!t.open() || !run(c, kSchemaLock, error) ||
            !run(c, "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)", error))
            return false;
        Result r = exec(c, "SELECT value FROM meta WHERE key = 'schema'");
        if (!succeeded(r)) {
            error = message(c, r);
            return false;
        }
        if (PQntuples(r.get()) == 0) {
            if (!run(c, kCreateSchema, error) ||
                !run(c, "INSERT INTO meta (key, value) VALUES ('schema', $1)",
                     {std::to_string(kPostgresSchemaVersion)}, error))
                return false;
        } else {
            int version = 0;
            if (!field(r.get(), 0, 0, version, 1, std::numeric_limits<int>::max())) {
                error = std::string("the database's schema version \"") + PQgetvalue(r.get(), 0, 0) +
                        "\" is not a version";
                return false;
            }
            if (version > kPostgresSchemaVersion) {
                error = "the database's schema version " + std::to_string(version) + " is newer than this server's " +
                        std::to_string(kPostgresSchemaVersion);
                return false;
            }
        }
        return t.commit(error);
    }

    // Every account, or the one named, with its props, as one snapshot.
    bool readAccounts(PGconn* c, const std::string* account, std::vector<AccountRecord>& out, std::string& error) {
        Transaction t(c, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", error);
        if (!t.open())
            return false;
        const std::string accountsSql = std::string("SELECT ") + kAccountColumns + " FROM accounts" +
                                        (account ? " WHERE account = $1" : " ORDER BY account");
        const char* propsSql = account ? "SELECT account, prop, count FROM props WHERE account = $1"
                                       : "SELECT account, prop, count FROM props";
        std::vector<std::string> params;
        if (account)
            params.push_back(*account);
        Result accounts = exec(c, accountsSql.c_str(), params);
        if (!succeeded(accounts)) {
            error = message(c, accounts);
            return false;
        }
        Result props = exec(c, propsSql, params);
        if (!succeeded(props)) {
            error = message(c, props);
            return false;
        }
        return readRecords(accounts.get(), props.get(), out, error) && t.commit(error);
    }

    Link m_writer;  // the directory's writer thread
    Link m_reader;  // logins on any hall's thread
    Link m_seats;   // holds the seat locks: never closed while a seat is held
    std::set<std::string> m_held;  // accounts seated here, under m_seats.mutex
    std::function<void(const std::string&)> m_report;
    std::string m_describe;
};

}  // namespace

int64_t seatLockKey(const std::string& account) {
    // FNV-1a: fixed, so every process and every build finds the same lock for a name.
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : account) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return static_cast<int64_t>(h);
}

std::unique_ptr<AccountStore> openPostgresStore(const std::string& uri, std::string& error,
                                                std::function<void(const std::string&)> report) {
    auto store = std::make_unique<PostgresStore>(uri, std::move(report));
    if (!store->start(error))
        return nullptr;
    return store;
}

std::unique_ptr<AccountStore> openPostgresStore(const std::string& uri, std::string& error) {
    return openPostgresStore(uri, error, [](const std::string& line) { std::cerr << "warn: " << line << std::endl; });
}

}  // namespace vexal::server
