# Tests against a real PostgreSQL server: a throwaway cluster (scripts/pg-cluster) that the
# "postgres" fixture starts before them and stops after them. Without the PostgreSQL programs the
# fixture says so in one line and every test needing it skips itself.
if(VEXAL_BUILD_TESTS AND TARGET vexal_server_game AND EXISTS ${CMAKE_SOURCE_DIR}/server/store_postgres.cpp)
  set(VEXAL_PG_DIR ${CMAKE_BINARY_DIR}/pg-cluster)
  add_test(NAME postgres_cluster_start COMMAND ${CMAKE_SOURCE_DIR}/scripts/pg-cluster start ${VEXAL_PG_DIR})
  add_test(NAME postgres_cluster_stop COMMAND ${CMAKE_SOURCE_DIR}/scripts/pg-cluster stop ${VEXAL_PG_DIR})
  set_tests_properties(postgres_cluster_start PROPERTIES FIXTURES_SETUP postgres TIMEOUT 120)
  set_tests_properties(postgres_cluster_stop PROPERTIES FIXTURES_CLEANUP postgres TIMEOUT 120)

  # vexal_pg_test(NAME SOURCES...): a GoogleTest program whose every test needs the cluster.
  function(vexal_pg_test name)
    find_package(GTest REQUIRED)
    add_executable(${name} ${ARGN} pgtest.cpp)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE vexal_server_game GTest::gtest GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE VEXAL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                               VEXAL_BINARY_DIR="${CMAKE_BINARY_DIR}")
    include(GoogleTest)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES FIXTURES_REQUIRED postgres TIMEOUT 300)
  endfunction()

  vexal_pg_test(postgres_store_tests store_postgres_test.cpp)
  # Real server processes on one database.
  if(TARGET vexal-server)
    vexal_pg_test(postgres_server_tests postgres_servers_test.cpp storeplay.cpp wireclient.cpp)
    add_dependencies(postgres_server_tests vexal-server)
  endif()
endif()
