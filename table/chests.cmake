# The treasure chests and the plug-in's notice label on the table.
if(TARGET vexal_client)
  target_sources(vexal_client PRIVATE chestview.cpp chestview.h)
endif()
