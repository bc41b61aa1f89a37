# The shipped plug-in, loaded from the build tree as the table loads it.
if(TARGET vexal_prop_plugin)
  vexal_add_test(prop_plugin_tests
                 SOURCES plugin/plugin_test.cpp ../table/qt_test_main.cpp
                 LIBS Qt6::Widgets Qt6::Test QT)
  target_include_directories(prop_plugin_tests PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(prop_plugin_tests PRIVATE ${CMAKE_DL_LIBS})
  add_dependencies(prop_plugin_tests vexal_prop_plugin)
endif()
