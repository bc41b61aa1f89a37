# The round history: its lines, the reader's checks, the frames rebuilt for a seat, the writer,
# and the server process writing it.
if(TARGET vexal-server)
  vexal_add_test(server_history_tests SOURCES history_test.cpp fixtures.cpp wireclient.cpp ../rules/cards.cpp LIBS vexal_server_game)
  add_dependencies(server_history_tests vexal-server)
endif()
