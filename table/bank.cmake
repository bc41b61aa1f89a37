# The prop plug-in's bank button.
if(TARGET vexal_client)
  target_sources(vexal_client PRIVATE bankbutton.cpp bankbutton.h)
endif()
