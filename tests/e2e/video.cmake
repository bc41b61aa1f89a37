# Four real clients with video play a round against the real server and its video relay.
if(VEXAL_BUILD_TESTS AND TARGET vexal AND TARGET vexal-server)
  add_test(NAME video_e2e_four_clients
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/video_play.sh $<TARGET_FILE_DIR:vexal> ${CMAKE_BINARY_DIR}/e2e-video 240)
  set_tests_properties(video_e2e_four_clients PROPERTIES TIMEOUT 300 LABELS e2e)
endif()
