vexal_add_test(chest_round_tests SOURCES chestround_test.cpp LIBS vexal_core)
