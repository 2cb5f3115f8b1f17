# The media player (MCI) and the plain message box of the form layer.
target_sources(vz_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/media_player.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/message_box.cpp)
target_link_libraries(vz_ui PUBLIC winmm)
