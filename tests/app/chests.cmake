# The treasure-chest round on the table window, with clicks and the count-up's timer.
if(TARGET vexal_app)
  vexal_add_test(chests_window_tests SOURCES chests_window_test.cpp ../table/qt_test_main.cpp
                 LIBS vexal_app Qt6::Test QT)
endif()
# A chest round on a table window without a server, to look at under a display.
if(TARGET vexal_app AND VEXAL_BUILD_TESTS)
  add_executable(chest_demo chest_demo.cpp)
  set_target_properties(chest_demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(chest_demo PRIVATE vexal_app)
endif()
