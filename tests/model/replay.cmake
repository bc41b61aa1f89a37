# The replay's positions and moves, the open hands, and the session's record of its rounds' frames.
vexal_add_test(replay_model_tests SOURCES replay_test.cpp ../rules/cards.cpp LIBS vexal_core)
