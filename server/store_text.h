// The account text file as a store: the home game's store, one process owning one file (the format
// is in server/accounts.h). Every write replaces the whole file atomically, so its cost grows with
// the number of accounts, whatever changed.
#pragma once

#include <map>
#include <string>

#include "server/log.h"
#include "server/store.h"

namespace vexal::server {

class TextFileStore : public AccountStore {
public:
    TextFileStore(std::string path, Logger& log);

    std::string describe() const override { return m_path; }
    bool shared() const override { return false; }
    // A missing file is a store with no accounts. Lines that are not records are skipped and
    // logged, and the file as read is kept beside it with ".bad" added, since the next write
    // leaves them out.
    bool loadAll(std::vector<AccountRecord>& out, std::string& error) override;
    bool load(const std::string& account, std::optional<AccountRecord>& out, std::string& error) override;
    // Merges the records into the accounts read or written before and writes them all.
    bool write(const std::vector<AccountRecord>& records, std::string& error) override;

private:
    std::string m_path;
    Logger& m_log;
    std::map<std::string, AccountRecord> m_records;  // the file's accounts as last read or written
};

}  // namespace vexal::server
