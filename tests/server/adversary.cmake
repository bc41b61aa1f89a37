# Clients that do not play fair against the server process: floods, readers that never read, idle
# connections by the hundred, cheats and bad logins.
if(TARGET vexal-server)
  vexal_add_test(server_adversary_tests SOURCES adversary_test.cpp wireclient.cpp LIBS vexal_server_game)
  add_dependencies(server_adversary_tests vexal-server)
endif()
if(TARGET vexal_server_game)
  vexal_add_test(server_adversary_hall_tests SOURCES adversary_hall_test.cpp fixtures.cpp LIBS vexal_server_game)
endif()
if(TARGET vexal_video_relay AND TARGET vexal-server)
  vexal_add_test(server_adversary_video_tests SOURCES adversary_video_test.cpp videoclient.cpp wireclient.cpp
                 LIBS vexal_video_relay)
  add_dependencies(server_adversary_video_tests vexal-server)
endif()
