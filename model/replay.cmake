# The replay of a recorded round and the session's record of its rounds' frames.
target_sources(vexal_core PRIVATE replay.cpp replayrecord.cpp)
