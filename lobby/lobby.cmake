if(TARGET vexal_client)
  # The account file reader and the stores are the server's own (plain C++, no Asio), defined
  # from here too so that a build without the server still has them.
  include(${CMAKE_SOURCE_DIR}/server/store.cmake)
  add_library(kestrel_lobby STATIC lobbywindow.cpp lobbywindow.h lobbystate.cpp lobbystate.h)
  target_link_libraries(kestrel_lobby PUBLIC vexal_client vexal_accounts)
  add_executable(kestrel-lobby main.cpp)
  target_link_libraries(kestrel-lobby PRIVATE kestrel_lobby)
endif()
