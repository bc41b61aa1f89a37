# The replay window's control strip; the replayed table is the table's own views.
if(TARGET vexal_client)
  target_sources(vexal_client PRIVATE replaycontrols.cpp replaycontrols.h)
endif()
