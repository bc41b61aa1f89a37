// The SQLite store: the embedded default, one file that the server writes and the lobby reads at
// the same time (write-ahead log).
//
// Schema (version 1, kept in meta under "schema"):
//   meta(key TEXT PRIMARY KEY, value TEXT)        "schema", and "imported" once an account file
//                                                 was imported (its name, count and time)
//   accounts(account TEXT PRIMARY KEY, coins, score, wins, losses, logins, disconnects,
//            reliefs, relief_date, bank)           relief_date as YYYYMMDD, 0 for none
//   props(account, prop, count)                   one row per prop an account holds
// Every number carries the range of AccountRecord as a CHECK, so a record out of range fails its
// write (the whole batch) instead of being stored. A newer version of the schema is refused; the
// tables a later version adds (the round index) come with a step from the version before.
#pragma once

#include <memory>
#include <string>

#include "server/store.h"

namespace vexal::server {

inline constexpr int kSqliteSchemaVersion = 1;

// Opens (ReadWrite: and creates, when the file is missing or empty) the store in the SQLite file
// at `path`. Nothing, with `error`, for a file that is not a database, a database that is not a
// store of ours, a store of a newer schema, or one that cannot be opened; the file is left as it
// was then.
std::unique_ptr<AccountStore> openSqliteStore(const std::string& path, StoreAccess access, std::string& error);

}  // namespace vexal::server
