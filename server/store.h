// Where accounts last between server runs: the account text file of a home game, an SQLite file
// (the embedded default) or a PostgreSQL database that several server processes share.
//
// The hall's directory keeps the records in memory and hands the changed ones to the store in
// batches from a writer thread of its own, so a table never waits for the disk. A batch is one
// transaction: a settlement and the reliefs it brought are in the store together or not at all.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/accounts.h"

namespace vexal::server {

class AccountStore {
public:
    virtual ~AccountStore() = default;

    // What the store is, for the log: "SQLite out/vexal.db", "PostgreSQL host/db", ...
    virtual std::string describe() const = 0;

    // True when other server processes write the same accounts: the directory then reads an
    // account when it claims it instead of trusting what it read at start, and claims it in the
    // store as well (claimSeat). False: this process owns the store and its memory is the truth.
    virtual bool shared() const = 0;

    // Every account the store holds (start of a store this process owns). False with `error`
    // when the store cannot be read; the server must not start then, or it would write over it.
    virtual bool loadAll(std::vector<AccountRecord>& out, std::string& error) = 0;

    // One account, or nothing when the store has none by that name.
    virtual bool load(const std::string& account, std::optional<AccountRecord>& out, std::string& error) = 0;

    // Writes the records, each whole, in one transaction: all of them or none. Called from the
    // directory's writer thread only.
    virtual bool write(const std::vector<AccountRecord>& records, std::string& error) = 0;

    // Several processes: takes the account's seat for this process, so a login of the same account
    // on another process is refused until releaseSeat (or until this process is gone: the store
    // lets go of a dead process's claims by itself). Stores this process owns grant every claim.
    enum class Claim { Granted, HeldElsewhere, Failed };
    virtual Claim claimSeat(const std::string& account, std::string& error) {
        (void)account;
        (void)error;
        return Claim::Granted;
    }
    // Called once the account's last record is written.
    virtual void releaseSeat(const std::string& account) { (void)account; }

    // Moves the accounts of an older store (an account text file) in: only into a store that holds
    // no account and never took an import before, and then all of them together with the mark
    // that the import was made, in one transaction, so that a later start never imports again,
    // even after an import of no accounts. `source` names what they came from, for that mark.
    enum class Import { Imported, HoldsAccounts, ImportedBefore };
    virtual bool importAccounts(const std::vector<AccountRecord>& records, const std::string& source, Import& result,
                                std::string& error) {
        (void)records;
        (void)source;
        (void)result;
        error = describe() + " takes no import";
        return false;
    }
};

enum class StoreAccess {
    ReadWrite,  // the server's: the schema is created when missing
    ReadOnly,   // a reader beside the server (the lobby): never writes, never creates
};

// Opens the store a --store argument names: "postgresql://..." or "postgres://..." (a libpq
// connection URI), anything else an SQLite file, created with its schema on first use. Nothing,
// with `error`, when it cannot be opened.
std::unique_ptr<AccountStore> openStore(const std::string& spec, std::string& error,
                                        StoreAccess access = StoreAccess::ReadWrite);

// The PostgreSQL store (server/store_postgres.cpp), when the server is built with it.
std::unique_ptr<AccountStore> openPostgresStore(const std::string& uri, std::string& error);

}  // namespace vexal::server
