if(TARGET vexal_video_relay)
  vexal_add_bench(video_relay_bench video_relay_bench.cpp)
  target_link_libraries(video_relay_bench PRIVATE vexal_video_relay)
endif()
