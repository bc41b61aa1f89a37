# The prop plug-in's test and demo driver (VEXAL_PROP_SCRIPT).
if(TARGET vexal_app)
  target_sources(vexal_app PRIVATE propscript.cpp propscript.h)
endif()
