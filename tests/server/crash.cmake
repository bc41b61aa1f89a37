# The server killed with SIGKILL in the middle of play, on an SQLite store (the PostgreSQL case is
# in postgres.cmake, beside the other tests that need a database server).
if(TARGET vexal-server)
  vexal_add_test(store_crash_tests SOURCES store_crash_test.cpp storeplay.cpp wireclient.cpp LIBS vexal_server_game)
  add_dependencies(store_crash_tests vexal-server)
endif()
