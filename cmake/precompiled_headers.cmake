# Precompiled headers: the standard, Qt and GoogleTest headers that most
# files include are parsed once per target instead of once per file, which
# is most of the compile time of a dialog or a test file. A precompiled
# header changes which declarations are parsed first, never the code that
# is generated from a file.
#
# On by default for a build without a compiler launcher (the test command's
# builds); off by default under one such as ccache, which caches a file
# compiled with a precompiled header only when told to be sloppy about it,
# and whose cached rebuilds gain little from one.
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(kuv_pch_default OFF)
else()
  set(kuv_pch_default ON)
endif()
option(KUV_PRECOMPILED_HEADERS "Precompile the standard, Qt and GoogleTest headers" ${kuv_pch_default})

# The standard headers of the analysis code: those a good share of its
# files include.
set(KUV_PCH_STD_HEADERS
  <algorithm> <array> <cmath> <cstddef> <cstdint> <cstring> <filesystem> <functional>
  <limits> <memory> <optional> <string> <string_view> <system_error> <utility> <vector>)

# The Qt Widgets headers of the dialogs and windows.
set(KUV_PCH_QT_HEADERS
  <QApplication> <QCheckBox> <QComboBox> <QEvent> <QFrame> <QGroupBox> <QKeyEvent> <QLabel>
  <QLineEdit> <QListWidget> <QMainWindow> <QMdiArea> <QMdiSubWindow> <QMouseEvent> <QPainter>
  <QPointer> <QPushButton> <QRadioButton> <QTimer> <QWidget>)

# GCC before 13 does not keep a header's diagnostic pragmas in its
# precompiled form, so the warnings that libstdc++'s char_traits.h turns off
# for its own inline string copies come back in every file that inlines
# them (false bounds warnings on std::string). A file that uses a
# precompiled header turns off the same three instead; the builds without
# one (-DKUV_PRECOMPILED_HEADERS=OFF, the default under ccache) keep them.
function(kuv_pch_warning_options target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE
      -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
endfunction()

# kuv_precompile_headers(<target> <headers...>): <target> builds a
# precompiled header of <headers...> for its own files.
function(kuv_precompile_headers target)
  if(KUV_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${ARGN})
    kuv_pch_warning_options(${target})
  endif()
endfunction()

# kuv_reuse_precompiled_headers(<target> <from>): <target> compiles its
# files with the precompiled header of <from>. The two must agree on the
# compile options and on every macro the headers test; GCC refuses a header
# that does not match (-Winvalid-pch, which CMake adds, says so).
function(kuv_reuse_precompiled_headers target from)
  if(KUV_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${from})
    kuv_pch_warning_options(${target})
  endif()
endfunction()

# kuv_skip_precompiled_headers_for_own_options(<target>): files of <target>
# that carry compile options of their own (the speed files' -O3 and maths
# options) are compiled without the precompiled header, which was made
# with the target's options.
function(kuv_skip_precompiled_headers_for_own_options target)
  if(NOT KUV_PRECOMPILED_HEADERS)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    get_source_file_property(options ${source} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
    if(options)
      set_source_files_properties(${source} TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()
