# The shared grid routines: the grids' memory, D8 pointer, the strip loops and the strips that
# wait for one another, region grouping, distance spreading and colour composite splitting.
kuv_add_test(raster_routines_tests SPEED SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/d8_pointer_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/grid_memory_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/speed_paths_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/row_strips_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/waiting_strips_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/group_image_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/disjoint_sets_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/spread_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/split_rgb_test.cpp
)
