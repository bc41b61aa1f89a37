// The throwaway PostgreSQL cluster the "postgres" CTest fixture starts (scripts/pg-cluster): a fresh
// database of it per test.
#pragma once

#include <string>

namespace vexal::server::testing {

enum class PgCluster { Running, NotInstalled, NotStarted };

// Drops and creates the database `name` in the fixture's cluster; `uri` then names it. When the
// cluster is not there, says why in `why`.
PgCluster freshDatabase(const std::string& name, std::string& uri, std::string& why);

// Runs SQL on the database a URI names; false with the database's reason.
bool runSql(const std::string& uri, const std::string& sql, std::string& error);

// The first column of the first row of a query, or `error`.
bool querySql(const std::string& uri, const std::string& sql, std::string& value, std::string& error);

}  // namespace vexal::server::testing

// A fresh database for the running test, or the test is skipped (PostgreSQL not installed) or fails
// (the fixture's cluster did not start).
#define VEXAL_PG_DATABASE(uri)                                                                            \
    std::string uri;                                                                                      \
    do {                                                                                                  \
        std::string why_;                                                                                 \
        const ::testing::TestInfo* info_ = ::testing::UnitTest::GetInstance()->current_test_info();       \
        switch (::vexal::server::testing::freshDatabase(                                                  \
            std::string("t_" #uri "_") + info_->name(), uri, why_)) {                                   \
        case ::vexal::server::testing::PgCluster::Running:                                                \
            break;                                                                                        \
        case ::vexal::server::testing::PgCluster::NotInstalled:                                           \
            GTEST_SKIP() << why_;                                                                         \
        case ::vexal::server::testing::PgCluster::NotStarted:                                             \
            FAIL() << why_;                                                                               \
        }                                                                                                 \
    } while (0)
