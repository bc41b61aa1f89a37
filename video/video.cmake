# The video chat's parts: the session that carries out the video model's decisions on the peer
# transport and the capture source, the camera and the test pattern, photos and the album.
if(TARGET vexal_client)
  target_sources(vexal_client PRIVATE videosession.cpp videosession.h capture.cpp capture.h photo.cpp photo.h
                 component.h)
  target_link_libraries(vexal_client PUBLIC Qt6::Multimedia)
endif()
