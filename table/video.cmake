# The video corners over the portraits, their command strips and the enlarged windows.
if(TARGET vexal_client)
  target_sources(vexal_client PRIVATE videoview.cpp videoview.h)
endif()
