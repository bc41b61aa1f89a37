/*
 * Keeps the account text file as an in-memory map keyed by account. loadAll fills the map and
 * write merges into it, then rewrites the whole file from it. load answers only from the map, so
 * it finds nothing until loadAll or write has run.
 */
#include "server/store_text.h"

namespace vexal::server {

TextFileStore::TextFileStore(std::string path, Logger& log) : m_path(std::move(path)), m_log(log) {}

bool TextFileStore::loadAll(std::vector<AccountRecord>& out, std::string& error) {
    out.clear();
    // Cleared first, so a missing or unreadable file leaves an empty store rather than accounts
    // from an earlier read.
    m_records.clear();
    std::string text, why;
    switch (readTextFile(m_path, text, why)) {
    case FileRead::Missing:
        m_log.info("accounts: " + m_path + " does not exist yet, no accounts");
        return true;
    case FileRead::Failed:
        error = "cannot read " + m_path + ": " + why;
        return false;
    case FileRead::Read:
        break;
    }
    AccountFileContents contents = parseAccounts(text);
    for (const std::string& problem : contents.problems)
        m_log.warn("accounts: " + m_path + " " + problem + ", line skipped");
    if (!contents.problems.empty()) {
        // The next write leaves the skipped lines out; the file as it was stays beside it.
        if (writeFileAtomically(m_path + ".bad", text, why))
            m_log.warn("accounts: the file as read is kept as " + m_path + ".bad");
        else
            m_log.error("accounts: cannot keep a copy of the file as read: " + why);
    }
    // When an account appears on several lines, the last one wins in the map, but `out` still
    // returns every parsed line.
    for (const AccountRecord& record : contents.records)
        m_records[record.account] = record;
    out = std::move(contents.records);
    return true;
}

bool TextFileStore::load(const std::string& account, std::optional<AccountRecord>& out, std::string&) {
    auto it = m_records.find(account);
    out.reset();
    if (it != m_records.end())
        out = it->second;
    return true;
}

bool TextFileStore::write(const std::vector<AccountRecord>& records, std::string& error) {
    for (const AccountRecord& record : records)
        m_records[record.account] = record;
    // The records come out of the std::map sorted by account name, so the file is written in that
    // order.
    std::vector<AccountRecord> all;
    all.reserve(m_records.size());
    for (const auto& [name, record] : m_records)
        all.push_back(record);
    std::string why;
    if (writeFileAtomically(m_path, formatAccounts(std::move(all)), why))
        return true;
    // The merged records stay in m_records after a failed write, so the next write includes them
    // again.
    error = why;
    return false;
}

}  // namespace vexal::server
