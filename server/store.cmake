# The account file, the relief rule and the account stores, alone so that the lobby reads the
# server's accounts with the server's own code. The lobby's folder includes this file too.
if(TARGET vexal_accounts)
  return()
endif()
find_package(SQLite3 REQUIRED)
add_library(vexal_accounts STATIC ${CMAKE_SOURCE_DIR}/server/accounts.cpp ${CMAKE_SOURCE_DIR}/server/store.cpp
            ${CMAKE_SOURCE_DIR}/server/store_sqlite.cpp)
target_include_directories(vexal_accounts PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vexal_accounts PUBLIC SQLite::SQLite3)
# PostgreSQL comes with its store's source; without it "postgresql://" is answered with the reason.
if(EXISTS ${CMAKE_SOURCE_DIR}/server/store_postgres.cpp)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
  target_sources(vexal_accounts PRIVATE ${CMAKE_SOURCE_DIR}/server/store_postgres.cpp)
  target_link_libraries(vexal_accounts PUBLIC PkgConfig::LIBPQ)
  target_compile_definitions(vexal_accounts PRIVATE VEXAL_HAVE_POSTGRES)
endif()
