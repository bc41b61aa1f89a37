// vexal-server on an SQLite store, killed with SIGKILL in the middle of flat-out play.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "storeplay.h"

namespace vexal::server::testing {
namespace {

TEST(SqliteStoreServer, AKillMidPlayLeavesEveryAccountAtAConsistentCut) {
    char folder[] = "/tmp/vexal-crash-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    crashMidPlay(std::string(folder) + "/accounts.db");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vexal::server::testing
