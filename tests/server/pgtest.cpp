/*
 * Helpers that give each test its own database in the PostgreSQL cluster the fixture started.
 * freshDatabase reads two marker files the fixture leaves in the cluster directory, drops and
 * recreates the test's database through runSql on the base URI, then rewrites that URI to name the
 * new database. runSql is querySql with the value discarded. querySql opens a new connection for
 * every call and keeps only the first cell of the result. Error texts come back with trailing
 * whitespace trimmed.
 */
#include "pgtest.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <sstream>

namespace vexal::server::testing {

namespace {

// Fails only when the file cannot be opened. Trailing whitespace, such as a final newline, is
// stripped so that a URI read from the file can be used as it is.
bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path);
    if (!in)
        return false;
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return true;
}

std::string trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

}  // namespace

bool runSql(const std::string& uri, const std::string& sql, std::string& error) {
    std::string ignored;
    return querySql(uri, sql, ignored, error);
}

bool querySql(const std::string& uri, const std::string& sql, std::string& value, std::string& error) {
    // PQfinish closes the connection on every return path, including a failed connect, so no state
    // is kept between calls.
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(uri.c_str()), &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        error = trimmed(PQerrorMessage(conn.get()));
        return false;
    }
    // Discards server notices, such as the one DROP DATABASE IF EXISTS gives when there is no such
    // database.
    PQsetNoticeProcessor(conn.get(), [](void*, const char*) {}, nullptr);
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(conn.get(), sql.c_str()), &PQclear);
    const ExecStatusType status = PQresultStatus(r.get());
    // Statements without rows (CREATE, DROP) end in COMMAND_OK and queries in TUPLES_OK; both
    // count as success.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        error = trimmed(PQresultErrorMessage(r.get()));
        return false;
    }
    value.clear();
    // No rows leaves value empty. A NULL cell also reads as an empty string.
    if (status == PGRES_TUPLES_OK && PQntuples(r.get()) > 0)
        value = PQgetvalue(r.get(), 0, 0);
    return true;
}

PgCluster freshDatabase(const std::string& name, std::string& uri, std::string& why) {
    const std::string dir = VEXAL_BINARY_DIR "/pg-cluster";
    std::string base, ignored;
    // Only whether the file exists matters; its contents are ignored.
    if (readFile(dir + "/missing", ignored)) {
        why = "PostgreSQL not installed: skipped";
        return PgCluster::NotInstalled;
    }
    if (!readFile(dir + "/uri", base)) {
        why = "no PostgreSQL cluster in " + dir + ": run the test through ctest, whose fixture starts one";
        return PgCluster::NotStarted;
    }
    std::string db;
    // Lowercases letters and digits and turns every other byte into an underscore, e.g.
    // "t_uri_My-Test" becomes "t_uri_my_test", which is usable as an unquoted identifier.
    for (char c : name)
        db += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
    // 63 bytes is PostgreSQL's identifier limit.
    db = db.substr(0, 63);
    std::string error;
    // The drop comes first, and FORCE ends any connections still open to a database left by an
    // earlier run. The || stops at the first failure, so error holds that statement's message.
    if (!runSql(base, "DROP DATABASE IF EXISTS " + db + " WITH (FORCE)", error) ||
        !runSql(base, "CREATE DATABASE " + db, error)) {
        why = "cannot make database " + db + ": " + error;
        return PgCluster::NotStarted;
    }
    const std::string marker = "///postgres?";
    const size_t at = base.find(marker);
    if (at == std::string::npos) {
        why = "unexpected cluster URI " + base;
        return PgCluster::NotStarted;
    }
    uri = base.substr(0, at) + "///" + db + "?" + base.substr(at + marker.size());
    return PgCluster::Running;
}

}  // namespace vexal::server::testing
