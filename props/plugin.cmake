# The prop plug-in we ship: a Qt library of its own, loaded by the table at run time.
if(TARGET vexal_client)
  add_subdirectory(plugin)
endif()
