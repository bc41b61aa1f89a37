/*
 * Opens the account store a --store spec names. A PostgreSQL URI goes to the PostgreSQL store, or
 * fails when the build lacks it. An empty spec is refused, and anything else opens an SQLite file
 * with the given access.
 */
#include "server/store.h"

#include "server/store_sqlite.h"

namespace vexal::server {

std::unique_ptr<AccountStore> openStore(const std::string& spec, std::string& error, StoreAccess access) {
    if (spec.rfind("postgresql://", 0) == 0 || spec.rfind("postgres://", 0) == 0) {
#ifdef VEXAL_HAVE_POSTGRES
        (void)access;  // a database server's permissions decide who may write
        return openPostgresStore(spec, error);
#else
        error = "this server was built without PostgreSQL";
        return nullptr;
#endif
    }
    if (spec.empty()) {
        error = "no store named";
        return nullptr;
    }
    return openSqliteStore(spec, access, error);
}

}  // namespace vexal::server
