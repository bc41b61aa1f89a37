# The video relay: its decisions build with the game classes (no Asio), its sockets apart, so the
# tests can run a relay in-process.
target_sources(vexal_server_game PRIVATE videohub.cpp)
add_library(vexal_video_relay STATIC videorelay.cpp)
target_compile_definitions(vexal_video_relay PUBLIC ASIO_STANDALONE ASIO_NO_DEPRECATED ASIO_DISABLE_STD_ALIGNED_ALLOC)
target_link_libraries(vexal_video_relay PUBLIC vexal_server_game Threads::Threads)
target_link_libraries(vexal-server PRIVATE vexal_video_relay)
