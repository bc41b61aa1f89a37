// Accounts in a PostgreSQL database that several server processes share.
//
// The database does every part of the sharing: each batch of records is one transaction of
// upserts, and the seat of an account is a session-level advisory lock held on a connection of
// the store's own for as long as the account sits at a table of this process. Another process's
// attempt to take the same lock fails, and when a process dies its connections close and the
// database lets its locks go.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/store.h"

namespace vexal::server {

// Opens the database a libpq connection URI names and creates the schema when it has none.
std::unique_ptr<AccountStore> openPostgresStore(const std::string& uri, std::string& error);

// The same, with where the store reports what it put right by itself (a connection that was lost
// and opened again, a seat that could not be taken back on it); openPostgresStore reports to the
// standard error as the server's log writes it.
std::unique_ptr<AccountStore> openPostgresStore(const std::string& uri, std::string& error,
                                                std::function<void(const std::string&)> report);

// The key of an account's seat lock: a 64-bit hash of its name, the same in every process.
int64_t seatLockKey(const std::string& account);

// The version of the schema this server writes; a database with a later one is not touched.
inline constexpr int kPostgresSchemaVersion = 1;

}  // namespace vexal::server
