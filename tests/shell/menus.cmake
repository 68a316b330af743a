# Menus, the tool-opening sequence and the toolbar.
kuv_add_test(menus_tests GUI SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/menus_fixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_tree_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tool_opener_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_menu_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/toolbar_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menus_grab_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menus_wiring_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/palette_path_test.cpp)

# The tool index docs/tools.md against the menus.
kuv_add_test(tool_index_tests GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/tool_index_test.cpp)
target_compile_definitions(tool_index_tests PRIVATE KUV_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
