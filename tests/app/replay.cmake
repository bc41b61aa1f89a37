# The replay window over rounds the server played and the live table kept, and the vexal-replay
# program's answers to good and bad command lines.
if(TARGET vexal_replay_history)
  vexal_add_test(replay_window_tests SOURCES replay_window_test.cpp ../table/qt_test_main.cpp
                 LIBS vexal_replay_history Qt6::Test QT)
  target_compile_definitions(replay_window_tests PRIVATE VEXAL_REPLAY_PROGRAM="$<TARGET_FILE:vexal-replay>")
  add_dependencies(replay_window_tests vexal-replay)
endif()
