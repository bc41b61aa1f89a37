# The table with the prop plug-in wired in, the same fake plug-in loaded from the client's folder.
if(TARGET vexal_app)
  vexal_add_test(props_table_tests SOURCES props_table_test.cpp ../table/qt_test_main.cpp
                 LIBS vexal_app Qt6::Test QT)
  add_dependencies(props_table_tests fake_prop_plugin)
  target_compile_definitions(props_table_tests PRIVATE FAKE_PLUGIN_FILE="$<TARGET_FILE:fake_prop_plugin>")
endif()
