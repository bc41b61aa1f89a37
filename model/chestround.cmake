# The treasure-chest round's decisions, plain like the rest of the model.
target_sources(vexal_core PRIVATE chestround.cpp chestround.h)
