# Image files: header, number text, names, readers and writers, file tests.
kuv_add_test(raster_io_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/number_text_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/number_text_fast_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/line_reader_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/input_file_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/strip_reader_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/header_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/image_names_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/image_io_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/legacy_image_io_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/file_tests_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/atomic_file_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/scratch_files_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/file_steps_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tool_input_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/run_outputs_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/extent_check_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/box_numbers_test.cpp
)
# Tools end to end on inputs that are not what their headers promise: a pipe in place of a data
# file, a header far larger than its data file.
kuv_add_test(raster_input_refusal_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tool_input_refusals_test.cpp
)
