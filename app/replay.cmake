# The replay of a recorded round in a table window of its own, and the program that opens one from
# the server's round history (read with the server's own code).
if(TARGET vexal_app)
  target_sources(vexal_app PRIVATE replay.cpp replay.h)
  if(VEXAL_BUILD_SERVER)
    add_library(vexal_replay_history STATIC replayhistory.cpp replayhistory.h)
    target_link_libraries(vexal_replay_history PUBLIC vexal_app vexal_server_game)
    add_executable(vexal-replay replay_main.cpp)
    target_link_libraries(vexal-replay PRIVATE vexal_replay_history)
  endif()
endif()
