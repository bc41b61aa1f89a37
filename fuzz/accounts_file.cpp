// The server's account file, read as the server and the lobby read it. Whatever the reader keeps
// must survive being written and read again: the server rewrites the file from what it read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "server/accounts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vexal::server;
    const AccountFileContents first = parseAccounts({reinterpret_cast<const char*>(data), size});
    const AccountFileContents again = parseAccounts(formatAccounts(first.records));
    auto byAccount = [](std::vector<AccountRecord> records) {
        std::sort(records.begin(), records.end(),
                  [](const AccountRecord& a, const AccountRecord& b) { return a.account < b.account; });
        return records;
    };
    if (!again.problems.empty() || byAccount(first.records) != byAccount(again.records)) {
        std::fprintf(stderr, "the account file changed in a write and a read: %zu records, then %zu (%zu problems)\n",
                     first.records.size(), again.records.size(), again.problems.size());
        std::abort();
    }
    return 0;
}
