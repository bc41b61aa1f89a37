# The treasure-chest round on the table window, with clicks and the count-up's timer.
if(TARGET vexal_app)
  vexal_add_test(chests_window_tests SOURCES chests_window_test.cpp ../table/qt_test_main.cpp
                 LIBS vexal_app Qt6::Test QT)
endif()
