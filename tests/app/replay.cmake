# The replay window over rounds the server played and the live table kept, and the vexal-replay
# program's answers to good and bad command lines.
if(TARGET vexal_replay_history)
  vexal_add_test(replay_window_tests SOURCES replay_window_test.cpp ../table/qt_test_main.cpp
                 LIBS vexal_replay_history Qt6::Test QT)
  target_compile_definitions(replay_window_tests PRIVATE VEXAL_REPLAY_PROGRAM="$<TARGET_FILE:vexal-replay>")
  add_dependencies(replay_window_tests vexal-replay)
endif()
# Real tables against the real server with its history on, then vexal-replay of the round they played.
if(VEXAL_BUILD_TESTS AND TARGET vexal AND TARGET vexal-replay AND VEXAL_BUILD_SERVER)
  add_test(NAME replay_e2e_sheet_matches_the_live_table
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/replay_play.sh $<TARGET_FILE_DIR:vexal> ${CMAKE_BINARY_DIR}/e2e-replay 240)
  set_tests_properties(replay_e2e_sheet_matches_the_live_table PROPERTIES TIMEOUT 300 LABELS e2e)
endif()
