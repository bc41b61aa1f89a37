# The treasure-chest round's glue between the plug-in's structs, the chest model and its view.
if(TARGET vexal_app)
  target_sources(vexal_app PRIVATE chests.cpp chests.h)
endif()
