/*
 * Keeps account profiles in memory for the halls, records which hall each account is seated in,
 * and writes changed records to an AccountStore on a background writer thread. A login goes
 * through claim and ends with release, which writes the final profile, or with unclaim.
 * Settlements go through update. persist wakes the writer, and flush also waits until the changes
 * so far are written. A store this process owns is loaded once at start. With a shared store each
 * account is read and its seat claimed at login, and the writer hands the seat back once its last
 * record is written. m_mutex guards the maps and counters, and m_claimMutex keeps store claims
 * apart from the writer's seat releases.
 */
#include "server/directory.h"

#include <stdexcept>

#include "server/store_text.h"

namespace vexal::server {

namespace {

// A store that failed a write is tried again after this long, or sooner with the next change.
constexpr std::chrono::milliseconds kRetryPause{1000};

void importAccountFile(AccountStore& store, const std::string& file, Logger& log) {
    std::string text, error;
    // A missing file only warns, so a server whose file is gone still starts. An unreadable file
    // stops start-up.
    switch (readTextFile(file, text, error)) {
    case FileRead::Missing:
        log.warn("accounts: " + file + " does not exist, nothing to import into " + store.describe());
        return;
    case FileRead::Failed:
        throw std::runtime_error("accounts: cannot read " + file + " to import it: " + error);
    case FileRead::Read:
        break;
    }
    // Parse problems are logged only when the records are actually imported.
    AccountFileContents contents = parseAccounts(text);
    AccountStore::Import result{};
    if (!store.importAccounts(contents.records, file, result, error))
        throw std::runtime_error("accounts: cannot import " + file + " into " + store.describe() + ": " + error);
    // A store that took this file before, or that already holds accounts, is left untouched, and
    // the file is not imported.
    switch (result) {
    case AccountStore::Import::Imported:
        for (const std::string& problem : contents.problems)
            log.warn("accounts: " + file + " " + problem + ", line skipped");
        log.info("accounts: imported " + std::to_string(contents.records.size()) + " from " + file + " into " +
                 store.describe());
        break;
    case AccountStore::Import::ImportedBefore:
        log.info("accounts: " + store.describe() + " took its import before; " + file + " is not imported again");
        break;
    case AccountStore::Import::HoldsAccounts:
        log.warn("accounts: " + file + " is not imported: " + store.describe() + " holds accounts already");
        break;
    }
}

}  // namespace

// No spec and no file gives nullptr, which keeps accounts in memory only. No spec with a file
// gives the text-file store, and a spec opens that store and imports the file into it when one is
// named.
std::unique_ptr<AccountStore> openServerStore(const std::string& spec, const std::string& accountsFile, Logger& log) {
    if (spec.empty()) {
        if (accountsFile.empty())
            return nullptr;
        return std::make_unique<TextFileStore>(accountsFile, log);
    }
    std::string error;
    std::unique_ptr<AccountStore> store = openStore(spec, error);
    if (!store)
        throw std::runtime_error("accounts: cannot open the store " + spec + ": " + error);
    if (!accountsFile.empty())
        importAccountFile(*store, accountsFile, log);
    return store;
}

// An empty file name delegates with no store, so accounts stay in memory only.
Directory::Directory(int tables, int halls, const std::string& accountsFile, Logger& log)
    : Directory(tables, halls, accountsFile.empty() ? nullptr : std::make_unique<TextFileStore>(accountsFile, log),
                log) {}

Directory::Directory(int tables, int halls, std::unique_ptr<AccountStore> store, Logger& log)
    : m_tables(tables), m_halls(halls < 1 ? 1 : halls), m_log(log),
      m_seatable(std::make_unique<std::atomic<bool>[]>(static_cast<size_t>(tables))), m_store(std::move(store)) {
    for (int i = 0; i < tables; ++i)
        m_seatable[i].store(true, std::memory_order_relaxed);
    // load runs before the writer thread starts, so the writer never sees a half-filled map. load
    // may also drop the store.
    load();
    // Without a store there is no writer, and persist and flush return at once.
    if (m_store)
        m_writer = std::thread([this] { writeLoop(); });
}

Directory::~Directory() {
    // With no writer there is nothing to stop or write.
    if (!m_writer.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock so that the writer's wait predicate cannot miss it between its check
        // and its sleep.
        m_stopping = true;
    }
    m_wake.notify_one();
    // join returns after writeLoop's last batch, so changes made before destruction are written
    // unless the store fails.
    m_writer.join();
}

int Directory::firstSeatable(int from) const {
    // A negative start is read from 0, and -1 means no table is seatable.
    for (int i = from < 0 ? 0 : from; i < m_tables; ++i)
        if (seatable(i))
            return i;
    return -1;
}

void Directory::load() {
    if (!m_store)
        return;
    // A shared store is not loaded whole, because its records can change under other servers.
    m_shared = m_store->shared();
    if (m_shared) {
        // Other processes change the accounts too: each is read when a login claims it.
        m_log.info("accounts: " + m_store->describe() + ", shared with other servers");
        return;
    }
    std::vector<AccountRecord> records;
    std::string error;
    if (!m_store->loadAll(records, error)) {
        // Writing into a store we could not read could lose every account in it.
        m_log.error("accounts: " + error + "; accounts are kept in memory only");
        // With the store dropped, no writer is started and nothing ever overwrites it.
        m_store.reset();
        return;
    }
    for (AccountRecord& record : records) {
        Profile& p = m_profiles[record.account];
        // Overwrites only the AccountRecord part of the Profile, and the nickname starts as the
        // account name.
        static_cast<AccountRecord&>(p) = std::move(record);
        p.nickname = p.account;
    }
    m_log.info("accounts: " + std::to_string(records.size()) + " read from " + m_store->describe());
}

// Every caller holds m_mutex. m_changes is the version that flush and writeLoop compare against
// m_written.
void Directory::changed(const std::string& account) {
    m_dirty.insert(account);
    ++m_changes;
    m_changed.store(true, std::memory_order_relaxed);
}

std::optional<Profile> Directory::claim(const std::string& account, int hall, int64_t startCoins, bool countLogin) {
    {
        std::lock_guard lock(m_mutex);
        // An account already seated is refused, so the same account cannot sit twice on this
        // server.
        if (m_seatedAt.count(account))
            return std::nullopt;
        // A store this process owns, or an account whose seat this process still holds in the
        // shared store because its last record is not written yet: memory is the truth.
        if (!m_shared || m_heldInStore.count(account)) {
            auto [it, fresh] = m_profiles.try_emplace(account);
            Profile& profile = it->second;
            // A new account starts with startCoins and is marked changed so that its record gets
            // written.
            if (fresh) {
                profile.account = account;
                profile.nickname = account;
                profile.coins = startCoins;
            }
            if (countLogin)
                ++profile.loginCount;
            if (countLogin || fresh)
                changed(account);
            m_seatedAt[account] = hall;
            return profile;
        }
        // Reserving the seat before unlocking makes a second claim for the same account fail at
        // the check above while the store is asked.
        m_seatedAt[account] = hall;  // taken here while the store is asked
    }
    std::optional<Profile> profile = claimShared(account, startCoins, countLogin);
    if (!profile) {
        std::lock_guard lock(m_mutex);
        // The store refused or failed, so the reservation is undone.
        m_seatedAt.erase(account);
    }
    return profile;
}

std::optional<Profile> Directory::claimShared(const std::string& account, int64_t startCoins, bool countLogin) {
    // Held across claim and load, so the writer cannot release this account's seat in the store in
    // the middle.
    std::lock_guard claimLock(m_claimMutex);
    std::string error;
    switch (m_store->claimSeat(account, error)) {
    case AccountStore::Claim::Granted:
        break;
    case AccountStore::Claim::HeldElsewhere:
        m_log.info("accounts: " + account + " is seated on another server");
        return std::nullopt;
    case AccountStore::Claim::Failed:
        m_log.error("accounts: cannot claim " + account + " in " + m_store->describe() + ": " + error);
        return std::nullopt;
    }
    std::optional<AccountRecord> stored;
    if (!m_store->load(account, stored, error)) {
        m_log.error("accounts: cannot read " + account + " from " + m_store->describe() + ": " + error);
        // The seat claimed above is given back, so a failed read does not leave it held.
        m_store->releaseSeat(account);
        return std::nullopt;
    }
    std::lock_guard lock(m_mutex);
    // From now on memory is the truth for this account, until the writer releases the seat.
    m_heldInStore.insert(account);
    Profile& profile = m_profiles[account];
    if (stored) {
        static_cast<AccountRecord&>(profile) = std::move(*stored);
    } else {
        // An account the store does not know is built fresh and marked changed so that it is
        // written.
        static_cast<AccountRecord&>(profile) = AccountRecord{};
        profile.account = account;
        profile.coins = startCoins;
        changed(account);
    }
    profile.nickname = account;
    if (countLogin) {
        ++profile.loginCount;
        changed(account);
    }
    return profile;
}

void Directory::unclaim(const std::string& account) {
    std::lock_guard lock(m_mutex);
    m_seatedAt.erase(account);
    // No record is written. A seat held in the store is released by the writer, which runs as soon
    // as it wakes.
    if (m_heldInStore.count(account)) {
        m_releaseDue = true;
        m_wake.notify_one();
    }
}

void Directory::release(const Profile& profile) {
    std::lock_guard lock(m_mutex);
    // Replaces the whole profile with the one the hall returns, and marks it changed.
    m_profiles[profile.account] = profile;
    m_seatedAt.erase(profile.account);
    changed(profile.account);
}

void Directory::update(const std::vector<Profile>& profiles) {
    std::lock_guard lock(m_mutex);
    for (const Profile& p : profiles) {
        m_profiles[p.account] = p;
        // Marks each account dirty but bumps the version once for the whole batch.
        m_dirty.insert(p.account);
    }
    ++m_changes;
    m_changed.store(true, std::memory_order_relaxed);
}

std::optional<int> Directory::hallOf(const std::string& account) const {
    std::lock_guard lock(m_mutex);
    auto it = m_seatedAt.find(account);
    if (it == m_seatedAt.end())
        return std::nullopt;
    return it->second;
}

std::optional<AccountRecord> Directory::account(const std::string& name) const {
    std::lock_guard lock(m_mutex);
    auto it = m_profiles.find(name);
    if (it == m_profiles.end())
        return std::nullopt;
    // Returns a copy sliced to the AccountRecord part, safe to read after the lock is gone.
    return it->second;
}

void Directory::persist() {
    // Clearing the flag means that only the first persist after a change wakes the writer.
    if (!m_changed.exchange(false, std::memory_order_relaxed) || !m_writer.joinable())
        return;
    m_wake.notify_one();
}

void Directory::flush() {
    if (!m_writer.joinable())
        return;
    std::unique_lock lock(m_mutex);
    // Waits only for changes made up to now. Changes made later do not keep the caller waiting.
    const uint64_t wanted = m_changes;
    m_wake.notify_one();
    // Also waits for seat releases, pending or running, so that after flush every seat whose
    // record is written has gone back to the shared store.
    m_caughtUp.wait(lock, [&] { return m_written >= wanted && !m_releaseDue && !m_releasing; });
}

// Called under m_mutex. A seat can go back only when its account is not seated, not dirty and not
// in a running write, so its last record is in the store. Returned seats are also dropped from
// m_heldInStore.
std::vector<std::string> Directory::releasableSeats() {
    std::vector<std::string> out;
    for (auto it = m_heldInStore.begin(); it != m_heldInStore.end();) {
        if (m_seatedAt.count(*it) || m_dirty.count(*it) || m_writing.count(*it)) {
            ++it;
            continue;
        }
        out.push_back(*it);
        it = m_heldInStore.erase(it);
    }
    return out;
}

// A write to the store takes milliseconds; made on a hall's thread after every settlement, it
// held every table of that hall up and, with many tables, capped the rounds a server could
// settle. The writer takes the changed records under the lock and writes them outside, in one
// transaction; whatever changed meanwhile goes in the next one. Records whose write failed stay
// changed and go again with the next batch. Before the directory goes, the last changes are written.
void Directory::writeLoop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        auto due = [this] { return m_stopping || m_changes > m_written || m_releaseDue; };
        // After a failed write, the wait times out after kRetryPause so the failed records are
        // tried again even with no new change.
        if (m_retry)
            m_wake.wait_for(lock, kRetryPause, due);
        else
            m_wake.wait(lock, due);
        // When there is nothing to write and no seat to release, the version is simply caught up
        // and flush waiters are woken.
        if (m_dirty.empty() && !m_releaseDue) {
            m_written = m_changes;
            m_caughtUp.notify_all();
            if (m_stopping)
                return;
            continue;
        }
        // The version is taken before the batch is built. Changes made while writing raise
        // m_changes above it and come with the next round.
        const uint64_t version = m_changes;
        std::vector<AccountRecord> batch;
        batch.reserve(m_dirty.size());
        for (const std::string& name : m_dirty)
            batch.push_back(m_profiles.at(name));
        // m_writing was empty, so after the swap m_dirty is empty and the names being written sit
        // in m_writing, where releasableSeats sees them.
        m_writing.swap(m_dirty);
        bool ok = true;
        // An empty batch, when only a release is due, skips the store and counts as success.
        if (!batch.empty()) {
            lock.unlock();
            std::string error;
            ok = m_store->write(batch, error);
            lock.lock();
            if (!ok) {
                m_log.error("accounts: cannot write " + std::to_string(batch.size()) + " to " + m_store->describe() +
                            ": " + error + "; tried again with the next write");
                // Failed names go back into m_dirty alongside any changes made meanwhile.
                m_dirty.insert(m_writing.begin(), m_writing.end());
            }
        }
        m_writing.clear();
        m_retry = !ok;
        // Set even after a failed write, so flush does not wait for the retry.
        m_written = version;
        if (m_shared) {
            m_releaseDue = false;
            // Set before unlocking so that flush keeps waiting while seats are released.
            m_releasing = true;
            // The seats whose last record is now in the store go back to it; a login that comes
            // meanwhile waits on m_claimMutex and then claims the seat in the store again.
            lock.unlock();
            {
                // The lock order is m_claimMutex, then m_mutex, the same as in claimShared.
                std::lock_guard claimLock(m_claimMutex);
                std::vector<std::string> seats;
                {
                    std::lock_guard relock(m_mutex);
                    seats = releasableSeats();
                }
                for (const std::string& account : seats)
                    m_store->releaseSeat(account);
            }
            lock.lock();
            m_releasing = false;
        }
        m_caughtUp.notify_all();
        // While stopping, it exits when the write failed or nothing new came in. Otherwise it
        // loops once more to write the changes made during the last write.
        if (m_stopping && (!ok || m_dirty.empty()))
            return;  // written, or the store fails: what is lost is in the log
    }
}

}  // namespace vexal::server
