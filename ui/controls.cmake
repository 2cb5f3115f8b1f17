# Dialog controls built from form descriptions, and the common dialogs.
target_sources(vz_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form_description.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common_dialogs.cpp)
target_link_libraries(vz_ui PUBLIC comdlg32 comctl32 msimg32)
