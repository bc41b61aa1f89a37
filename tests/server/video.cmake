if(TARGET vexal_server_game)
  vexal_add_test(server_videohub_tests SOURCES videohub_test.cpp LIBS vexal_server_game)
endif()
if(TARGET vexal_video_relay AND TARGET vexal-server)
  vexal_add_test(server_videorelay_tests SOURCES videorelay_test.cpp videoclient.cpp wireclient.cpp
                 LIBS vexal_video_relay)
  add_dependencies(server_videorelay_tests vexal-server)
endif()
