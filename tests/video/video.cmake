vexal_add_test(video_session_tests SOURCES session_test.cpp ../table/qt_test_main.cpp LIBS vexal_client QT)
