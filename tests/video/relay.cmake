# The transport against a real relay in-process: the client's Qt side and the server's Asio side.
if(TARGET vexal_client AND TARGET vexal_video_relay)
  vexal_add_test(video_relaytransport_tests SOURCES relaytransport_test.cpp relay_qtmain.cpp
                 LIBS vexal_client vexal_video_relay QT)
endif()
