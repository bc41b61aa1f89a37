// What every hall of one server shares, each hall running on a thread of its own: the accounts
// (their lasting records, and which hall holds an account's seat) and, per table, whether it could
// seat a newcomer now. A hall decides only about its own tables; what it reads here of the others'
// is a hint that the owner checks again, so nothing on the game path waits for another thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/store.h"
#include "server/table.h"

namespace vexal::server {

// The store a server's flags name: the store `spec` (--store) when given, into which the account
// text file `accountsFile` is imported on the first start; else the account text file alone; else
// none (accounts live in memory only). Throws std::runtime_error, saying why, when the store named
// cannot be opened or the import fails: the server must not start then.
std::unique_ptr<AccountStore> openServerStore(const std::string& spec, const std::string& accountsFile, Logger& log);

class Directory {
public:
    // Reads every account of a store this process owns (none: accounts live in memory only). A
    // store that cannot be read is let go of and never written: the accounts live in memory then.
    Directory(int tables, int halls, std::unique_ptr<AccountStore> store, Logger& log);
    // The account text file alone (empty: accounts live in memory only).
    Directory(int tables, int halls, const std::string& accountsFile, Logger& log);
    // Writes what has changed since the last write before it goes.
    ~Directory();
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    int tableCount() const { return m_tables; }
    int hallCount() const { return m_halls; }
    // The hall that owns a table: tables are dealt out to the halls in turn.
    int hallOfTable(int table) const { return table % m_halls; }

    // Published by the owner after every change to the table; read by any hall.
    void setSeatable(int table, bool seatable) { m_seatable[table].store(seatable, std::memory_order_relaxed); }
    bool seatable(int table) const { return m_seatable[table].load(std::memory_order_relaxed); }
    // The lowest table at or after `from` that looked able to seat a newcomer; -1 when none.
    int firstSeatable(int from = 0) const;

    // A login takes the account for `hall`: its record (a new one with `startCoins` for a name
    // never seen), its login counted when `countLogin`. Nothing when the account holds a seat, here
    // or, with a shared store, on another server process (or when the store could not say).
    std::optional<Profile> claim(const std::string& account, int hall, int64_t startCoins, bool countLogin);
    // The login that claimed the account found no seat in that hall after all.
    void unclaim(const std::string& account);
    // The account's seat was given up: the record as the table left it, no hall holds it now.
    void release(const Profile& profile);
    // Records of seated accounts changed (a settlement, a relief), all under one lock.
    void update(const std::vector<Profile>& profiles);
    // The hall holding the account's seat, if any.
    std::optional<int> hallOf(const std::string& account) const;

    std::optional<AccountRecord> account(const std::string& name) const;
    // An event is over: when a record changed since the last write, the store's writer is woken.
    // The store is written on a thread of its own, so no hall waits for the disk; changes that come
    // while a write is under way go out together in the next one.
    void persist();
    // Waits until every change made so far has been handed to the store (written, or failed and
    // kept for the next write), and the seats of a shared store due back have been let go of.
    void flush();

private:
    void load();
    void writeLoop();
    // Marks the account's record as changed; under the lock.
    void changed(const std::string& account);
    // Takes the account's seat in a shared store and reads its record there; the account is
    // already marked seated here (by `hall`), the lock is not held.
    std::optional<Profile> claimShared(const std::string& account, int64_t startCoins, bool countLogin);
    // With a shared store: the accounts whose seats the store may let go of now (nobody sits on
    // them here, and their last record is written); under the lock.
    std::vector<std::string> releasableSeats();

    const int m_tables;
    const int m_halls;
    Logger& m_log;
    std::unique_ptr<std::atomic<bool>[]> m_seatable;
    // Reset when the store could not be read: it is never written then. Used by the writer thread
    // and, for a shared store, by claim under m_claimMutex.
    std::unique_ptr<AccountStore> m_store;
    bool m_shared = false;

    // Held around claimSeat/load of a login and around releaseSeat of the writer, so a seat is
    // never let go of in the store between a login's look and its claim. Taken before m_mutex.
    std::mutex m_claimMutex;

    mutable std::mutex m_mutex;  // guards what follows
    std::map<std::string, Profile> m_profiles;
    std::map<std::string, int> m_seatedAt;  // account -> hall holding its seat
    std::set<std::string> m_dirty;          // changed since handed to the store
    std::set<std::string> m_writing;        // in the write under way
    std::set<std::string> m_heldInStore;    // a shared store's seats this process holds
    uint64_t m_changes = 0;  // record changes so far
    uint64_t m_written = 0;  // the changes handed to the store so far
    bool m_retry = false;    // the last write failed: its records wait in m_dirty
    bool m_releaseDue = false;  // a seat may be let go of in the shared store
    bool m_releasing = false;   // the writer is letting seats go
    bool m_stopping = false;
    std::condition_variable m_wake;     // the writer: changes to write, or the end
    std::condition_variable m_caughtUp; // flush(): a write is done
    std::atomic<bool> m_changed{false}; // a change since persist() last looked, without the lock
    std::thread m_writer;               // only with a store
};

}  // namespace vexal::server
