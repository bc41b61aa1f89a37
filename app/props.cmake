# The prop plug-in's wiring: the loader's host, the plug-in model's steps and the bank button.
if(TARGET vexal_app)
  target_sources(vexal_app PRIVATE props.cpp props.h)
  target_link_libraries(vexal_app PUBLIC vexal_props)
endif()
