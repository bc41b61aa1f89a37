# No seat sees another seat's unplayed cards: whole rounds in the hall, the bots' decisions, and
# four clients against the server process.
if(TARGET vexal_server_game)
  vexal_add_test(server_noleak_tests SOURCES noleak.cpp noleak_test.cpp fixtures.cpp LIBS vexal_server_game)
endif()
if(TARGET vexal-server)
  vexal_add_test(server_noleak_wire_tests SOURCES noleak.cpp noleak_wire_test.cpp wireclient.cpp
                 LIBS vexal_server_game)
  add_dependencies(server_noleak_wire_tests vexal-server)
endif()
