# The video chat at the table: every decision of it, as steps the video session and views carry out.
target_sources(vexal_core PRIVATE videomodel.cpp)
