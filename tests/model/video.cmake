vexal_add_test(video_model_tests SOURCES video_test.cpp LIBS vexal_core)
