# The peer transport through the relay in vexal-server.
if(TARGET vexal_client)
  target_sources(vexal_client PRIVATE relaytransport.cpp relaytransport.h)
endif()
