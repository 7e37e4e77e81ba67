# vel_library(NAME DIR LIBS...): a static library of every source in DIR (not its
# sub-folders), linked against LIBS.
function(vel_library name)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
                                   ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER _src INCLUDE REGEX "\\.cpp$|\\.qrc$")
  file(GLOB _all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
                                   ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(_src)
    add_library(${name} STATIC ${_all})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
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
  target_link_libraries(${name} PRIVATE ${ARGN} ${support} GTest::gtest)
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST)
endfunction()

# vel_bench_smoke(NAME COMMAND...): a benchmark's smoke run as a ctest test
# (label "bench"), headless, never on a cached database; only its exit
# status counts.
function(vel_bench_smoke name)
  if(NOT VELTRANOR_TESTS)
    return()
  endif()
  add_test(NAME bench.${name} COMMAND ${ARGN})
  set_tests_properties(bench.${name} PROPERTIES
    LABELS bench
    TIMEOUT 600
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    ENVIRONMENT_MODIFICATION "VELTRANOR_BENCH_CACHE=unset:")
endfunction()

# vel_tests(NAME LIBS...): the test program of a library with windows (a
# QApplication, scripted message boxes and modal windows).
function(vel_tests name)
  _vel_test_program(${name} test_main.cpp vel_testsupport ${ARGN})
endfunction()

# vel_core_tests(NAME LIBS...): the test program of a widget-free library: a
# QCoreApplication, and no Qt Widgets linked.
function(vel_core_tests name)
  _vel_test_program(${name} test_main_core.cpp vel_testsupport_core ${ARGN})
endfunction()
