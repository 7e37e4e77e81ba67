# Precompiled headers (VELTRANOR_PCH, on unless turned off): the Qt,
# GoogleTest and standard headers that nearly every source reads, compiled
# once for each kind of target and shared by every target of that kind
# (REUSE_FROM). Four kinds: the widget-free libraries, those with widgets
# (and the programs and benchmarks built on them), and the test programs of
# each. Each kind's headers are compiled in a target of their own that links
# only the Qt modules of the kind (vel_pch_KIND): the compiler takes them
# only in a source that defines every macro they were compiled with, and the
# libraries of a kind link different modules (each defines its QT_..._LIB).
# They hold no QtTest header: its headers read a macro that differs from one
# test program to the next (QT_TESTCASE_BUILDDIR). When the compiler cannot
# take them it says so (-Winvalid-pch, an error with VELTRANOR_WERROR). A
# source must still include what it uses: the build without them
# (-DVELTRANOR_PCH=OFF) compiles as well.
option(VELTRANOR_PCH "Precompile the headers most sources read" ON)
set(VEL_PCH_core <algorithm> <functional> <map> <memory> <optional> <string> <vector>
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject> <QRegularExpression>
    <QString> <QStringList> <QVariant>)
set(VEL_PCH_core_LIBS Qt6::Core)
set(VEL_PCH_widgets ${VEL_PCH_core}
    <QAbstractItemView> <QApplication> <QComboBox> <QDialog> <QKeyEvent> <QLabel> <QLineEdit> <QListWidget>
    <QMessageBox> <QPainter> <QPlainTextEdit> <QPointer> <QPushButton> <QScrollBar> <QTimer> <QVBoxLayout>
    <QWidget>)
set(VEL_PCH_widgets_LIBS Qt6::Widgets)
set(VEL_PCH_core_tests "${PROJECT_SOURCE_DIR}/tests/support/printers.h" ${VEL_PCH_core} <gtest/gtest.h>)
set(VEL_PCH_core_tests_LIBS Qt6::Core GTest::gtest)
set(VEL_PCH_tests "${PROJECT_SOURCE_DIR}/tests/support/printers.h" ${VEL_PCH_widgets} <gtest/gtest.h>)
set(VEL_PCH_tests_LIBS Qt6::Widgets GTest::gtest)

# vel_pch(TARGET KIND): TARGET compiles with the precompiled headers of KIND
# (core, widgets, core_tests or tests).
function(vel_pch target kind)
  if(NOT VELTRANOR_PCH)
    return()
  endif()
  if(NOT TARGET vel_pch_${kind})
    set(_empty ${PROJECT_BINARY_DIR}/vel_pch.cpp)
    if(NOT EXISTS ${_empty})
      file(WRITE ${_empty} "")
    endif()
    add_library(vel_pch_${kind} OBJECT ${_empty})
    set_target_properties(vel_pch_${kind} PROPERTIES AUTOMOC OFF AUTORCC OFF)
    target_link_libraries(vel_pch_${kind} PRIVATE ${VEL_PCH_${kind}_LIBS})
    target_precompile_headers(vel_pch_${kind} PRIVATE ${VEL_PCH_${kind}})
  endif()
  target_precompile_headers(${target} REUSE_FROM vel_pch_${kind})
endfunction()

# vel_library(NAME LIBS... [PRIVATE LIBS...] [FOLDERS SUBFOLDERS...]): a static
# library of every source in the current folder and in the sub-folders named
# after FOLDERS (its rooms; not other sub-folders, such as tests/). The LIBS
# before PRIVATE are those its headers need (users of the library get them
# too); those after it only its sources use.
function(vel_library name)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "" "" "PRIVATE;FOLDERS")
  set(_public ${_arg_UNPARSED_ARGUMENTS})
  set(_private ${_arg_PRIVATE})
  set(_rooms ${_arg_FOLDERS})
  set(_dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(_room IN LISTS _rooms)
    if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_room})
      message(FATAL_ERROR "${name}: no folder ${CMAKE_CURRENT_SOURCE_DIR}/${_room}")
    endif()
    list(APPEND _dirs ${CMAKE_CURRENT_SOURCE_DIR}/${_room})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VEL_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY VEL_PUBLIC_${name} ${_public})
  set_property(GLOBAL PROPERTY VEL_DIR_${name} ${_dirs})
  set(_all)
  foreach(_d IN LISTS _dirs)
    file(GLOB _here CONFIGURE_DEPENDS ${_d}/*.cpp ${_d}/*.h ${_d}/*.qrc)
    list(APPEND _all ${_here})
  endforeach()
  set(_src ${_all})
  list(FILTER _src INCLUDE REGEX "\\.cpp$|\\.qrc$")
  # A library with widgets: one that links Qt Widgets or a library with
  # widgets.
  set(_widgets OFF)
  foreach(_l IN LISTS _public _private)
    get_property(_w GLOBAL PROPERTY VEL_WIDGETS_${_l})
    if(_l STREQUAL "Qt6::Widgets" OR _w)
      set(_widgets ON)
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY VEL_WIDGETS_${name} ${_widgets})
  if(_src)
    add_library(${name} STATIC ${_all})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${_public} PRIVATE ${_private})
    if(_widgets)
      vel_pch(${name} widgets)
    else()
      vel_pch(${name} core)
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${_public} ${_private})
  endif()
endfunction()

# vel_test_printers(TARGET KIND): every source of TARGET takes
# tests/support/printers.h first, so that a failed check prints Qt's texts as
# text, with the same printers in every file: through the precompiled headers
# of KIND (core_tests or tests), which begin with it (a header given by
# -include before them would leave them unused), or by -include when they
# are off.
function(vel_test_printers target kind)
  if(VELTRANOR_PCH)
    vel_pch(${target} ${kind})
  else()
    target_compile_options(${target} PRIVATE "SHELL:-include ${PROJECT_SOURCE_DIR}/tests/support/printers.h")
  endif()
endfunction()

# _vel_test_program(NAME MAIN SUPPORT LIBS...): one test program of every
# *_test.cpp in ./tests with the given entry point and test support, each case
# registered with ctest.
function(_vel_test_program name main support)
  if(NOT VELTRANOR_TESTS)
    return()
  endif()
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src} ${PROJECT_SOURCE_DIR}/tests/${main})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(support STREQUAL "vel_testsupport")
    vel_test_printers(${name} tests)
  else()
    vel_test_printers(${name} core_tests)
  endif()
  target_link_libraries(${name} PRIVATE ${ARGN} ${support} GTest::gtest)
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST)
  if(support STREQUAL "vel_testsupport")
    # The programs with windows once more on a real X server: one of
    # VELTRANOR_TEST_DISPLAYS, else that of DISPLAY (bash dev.sh test starts
    # them), each held by one program at a time; label xcb, skipped when no
    # server is given.
    gtest_discover_tests(${name}
      TEST_SUFFIX .xcb
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb" LABELS xcb SKIP_RETURN_CODE 77
      DISCOVERY_TIMEOUT 60
      DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()

# vel_bench_smoke(NAME COMMAND...): a benchmark's smoke run as a ctest test
# (label "bench"), headless, never on a cached database; only its exit
# status counts. They start first (COST) where ctest has no times of an
# earlier run (CI's fresh clone): numbered last, the fuzz targets' smoke runs
# (15 s to 55 s on two cores) ran alone at the end.
function(vel_bench_smoke name)
  if(NOT VELTRANOR_TESTS)
    return()
  endif()
  add_test(NAME bench.${name} COMMAND ${ARGN})
  set_tests_properties(bench.${name} PROPERTIES
    LABELS bench
    COST 1000
    TIMEOUT 600
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    ENVIRONMENT_MODIFICATION "VELTRANOR_BENCH_CACHE=unset:")
endfunction()

# vel_tests(NAME LIBS...): the test program of a library with windows (a
# QApplication, scripted message boxes and modal windows).
function(vel_tests name)
  _vel_test_program(${name} test_main.cpp vel_testsupport ${ARGN})
endfunction()

# vel_joint_tests(NAME LIBS...): the test program of a folder that is no
# library, for libraries tested side by side (./tests); its tests may include
# what LIBS may include.
function(vel_joint_tests name)
  vel_tests(${name} ${ARGN})
  list(JOIN ARGN "," _libs)
  set_property(GLOBAL APPEND PROPERTY VEL_JOINT_TESTS "${CMAKE_CURRENT_SOURCE_DIR}|${_libs}")
endfunction()

# vel_core_tests(NAME LIBS...): the test program of a widget-free library: a
# QCoreApplication, and no Qt Widgets linked.
function(vel_core_tests name)
  _vel_test_program(${name} test_main_core.cpp vel_testsupport_core ${ARGN})
endfunction()

# The program's own libraries that LIB links, directly or through others.
function(_vel_links_of lib out)
  set(_seen)
  set(_todo ${lib})
  while(_todo)
    list(POP_FRONT _todo _t)
    get_target_property(_type ${_t} TYPE)
    if(_type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_deps ${_t} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(_deps ${_t} LINK_LIBRARIES)
    endif()
    foreach(_d IN LISTS _deps)
      if(_d MATCHES "^vel_" AND TARGET ${_d} AND NOT _d IN_LIST _seen)
        list(APPEND _seen ${_d})
        list(APPEND _todo ${_d})
      endif()
    endforeach()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# The program's own libraries whose headers LIB's headers may include: those
# it links PUBLIC, and those these link PUBLIC in turn.
function(_vel_public_links_of lib out)
  set(_seen)
  set(_todo ${lib})
  while(_todo)
    list(POP_FRONT _todo _t)
    get_property(_deps GLOBAL PROPERTY VEL_PUBLIC_${_t})
    foreach(_d IN LISTS _deps)
      if(_d MATCHES "^vel_" AND NOT _d IN_LIST _seen)
        list(APPEND _seen ${_d})
        list(APPEND _todo ${_d})
      endif()
    endforeach()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# The folders of the libraries given, relative to the source root.
function(_vel_folders_of out)
  set(_folders)
  foreach(_k IN LISTS ARGN)
    get_property(_dirs GLOBAL PROPERTY VEL_DIR_${_k})
    foreach(_d IN LISTS _dirs)
      file(RELATIVE_PATH _r ${PROJECT_SOURCE_DIR} ${_d})
      list(APPEND _folders ${_r})
    endforeach()
  endforeach()
  set(${out} ${_folders} PARENT_SCOPE)
endfunction()

# One line of the layer manifest, appended to the variable named by out
# (LIBRARY when FOLDER is that of the one library in LIBS):
# FOLDER (absolute)=the folders of LIBS and of every library they link, then
# after "|" the folders the headers of FOLDER may include (for a library:
# its own and those of the libraries it links PUBLIC; empty for a folder of
# joint tests, which has no headers of its own).
function(_vel_manifest_line folder libs out)
  file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${folder})
  set(_allowed ${_rel})
  foreach(_l IN LISTS libs)
    _vel_links_of(${_l} _links)
    _vel_folders_of(_folders ${_l} ${_links})
    list(APPEND _allowed ${_folders})
  endforeach()
  list(REMOVE_DUPLICATES _allowed)
  list(JOIN _allowed "," _allowed)
  set(_headers)
  if("LIBRARY" IN_LIST ARGN)
    _vel_public_links_of(${libs} _public)
    _vel_folders_of(_headers ${libs} ${_public})
    list(JOIN _headers "," _headers)
  endif()
  set(${out} "${${out}}${_rel}=${_allowed}|${_headers}\n" PARENT_SCOPE)
endfunction()

# The layers: no library may link one that links it back (configure fails),
# and each library, with its tests, includes only its own headers and those
# of the libraries it links, its headers only those of the libraries it links
# PUBLIC (the test Layers.IncludesFollowTheLinks).
function(vel_check_layers)
  get_property(_libs GLOBAL PROPERTY VEL_LIBRARIES)
  set(_manifest "")
  foreach(_lib IN LISTS _libs)
    _vel_links_of(${_lib} _links)
    if(_lib IN_LIST _links)
      message(FATAL_ERROR "${_lib} links a library that links it back: ${_links}")
    endif()
    # One line for each of its folders (the library's own and its rooms).
    get_property(_dirs GLOBAL PROPERTY VEL_DIR_${_lib})
    foreach(_dir IN LISTS _dirs)
      _vel_manifest_line(${_dir} ${_lib} _manifest LIBRARY)
    endforeach()
  endforeach()
  # The folders of test programs that test several libraries side by side.
  get_property(_joint GLOBAL PROPERTY VEL_JOINT_TESTS)
  foreach(_entry IN LISTS _joint)
    string(REPLACE "|" ";" _entry "${_entry}")
    string(REPLACE "," ";" _entry "${_entry}")
    list(POP_FRONT _entry _dir)
    _vel_manifest_line(${_dir} "${_entry}" _manifest)
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/layers.txt "${_manifest}")
  if(VELTRANOR_TESTS)
    add_test(NAME Layers.IncludesFollowTheLinks
             COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DMANIFEST=${PROJECT_BINARY_DIR}/layers.txt
                     -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake)
    # The check itself, over a tree of wrong-way includes in every form.
    add_test(NAME Layers.CheckReadsEveryIncludeForm
             COMMAND ${CMAKE_COMMAND} -DCHECK=${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
                     -P ${PROJECT_SOURCE_DIR}/tests/scripts/check_layers_test.cmake)
  endif()
endfunction()
