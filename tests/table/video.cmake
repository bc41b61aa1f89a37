vexal_add_test(video_view_tests SOURCES videoview_test.cpp qt_test_main.cpp LIBS vexal_client Qt6::Test QT)
