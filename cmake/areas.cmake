# The areas of KUV, in the order of cmake/areas.txt (the one list; the
# layer check of scripts/kuv.sh reads the same rows).
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/areas.txt kuv_area_rows REGEX "^[a-z_]+:")
set(KUV_AREAS "")
foreach(row ${kuv_area_rows})
  string(REGEX REPLACE ":.*" "" area "${row}")
  list(APPEND KUV_AREAS ${area})
endforeach()

# kuv_add_area_folders([EVERY_AREA_BUT <areas...>] [EVERY_AREA])
# Adds the folder of each area below the current source folder (src/,
# tests/ or bench/). No folder is skipped silently: every subfolder but
# support/ must be an area with a CMakeLists.txt, and with EVERY_AREA (or
# EVERY_AREA_BUT) each area (but those named) must have its folder.
function(kuv_add_area_folders)
  cmake_parse_arguments(A "EVERY_AREA" "" "EVERY_AREA_BUT" ${ARGN})
  file(RELATIVE_PATH here ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB entries RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(entry ${entries})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${entry} AND NOT entry STREQUAL "support"
       AND NOT entry IN_LIST KUV_AREAS)
      message(FATAL_ERROR "${here}/${entry} is not an area of cmake/areas.txt")
    endif()
  endforeach()
  foreach(area ${KUV_AREAS})
    set(required OFF)
    if(A_EVERY_AREA OR (DEFINED A_EVERY_AREA_BUT AND NOT area IN_LIST A_EVERY_AREA_BUT))
      set(required ON)
    endif()
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/CMakeLists.txt)
      add_subdirectory(${area})
    elseif(required OR IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${area})
      message(FATAL_ERROR "${here}/${area} has no CMakeLists.txt (cmake/areas.txt lists the area)")
    endif()
  endforeach()
endfunction()
