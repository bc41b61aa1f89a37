# The prop plug-in's loader against a fake plug-in that is a real shared library.
add_library(fake_prop_plugin MODULE fake_plugin.cpp fake_plugin.h)
target_include_directories(fake_prop_plugin PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(fake_prop_plugin PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/fakeplugin)

vexal_add_test(props_loader_tests SOURCES loader_test.cpp LIBS vexal_props)
if(TARGET props_loader_tests)
  add_dependencies(props_loader_tests fake_prop_plugin)
  target_compile_definitions(props_loader_tests PRIVATE FAKE_PLUGIN_FILE="$<TARGET_FILE:fake_prop_plugin>")
endif()
