target_sources(vexal_core PRIVATE videowire.cpp)
