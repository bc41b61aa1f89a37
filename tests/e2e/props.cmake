# The prop plug-in, the server's prop service and four real clients: the held settlement, the chest
# round, the bank across a server restart and the card counter.
if(VEXAL_BUILD_TESTS AND TARGET vexal AND TARGET vexal-server AND TARGET vexal_prop_plugin)
  add_test(NAME props_e2e_four_clients
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/props_play.sh $<TARGET_FILE_DIR:vexal> ${CMAKE_BINARY_DIR}/e2e-props 200)
  set_tests_properties(props_e2e_four_clients PROPERTIES TIMEOUT 300 LABELS e2e)
endif()
