cmake_minimum_required(VERSION 3.25)
# Reads the manifest written by vel_check_layers() (one line a library:
# its folder=the folders it may include from|the folders its headers may
# include from) and fails for every include of folder/file.h (in any form:
# "..." or <...>, indented, "# include", "#include<...>") of a library's
# sources, or of its tests, that names a folder of another library it does
# not link, and for every one of a library's headers that names a folder of
# a library it does not link PUBLIC: whoever includes the header must be
# given that library too. Tests may include tests/support, and the tests/
# folder of a library they may include, as well.
file(STRINGS ${MANIFEST} _lines)
set(_known)
foreach(_line IN LISTS _lines)
  string(REGEX MATCH "^([^=]*)=" _m "${_line}")
  list(APPEND _known ${CMAKE_MATCH_1})
endforeach()
set(_bad "")
set(_private "")
foreach(_line IN LISTS _lines)
  string(REGEX MATCH "^([^=]*)=([^|]*)\\|(.*)$" _m "${_line}")
  set(_dir ${CMAKE_MATCH_1})
  string(REPLACE "," ";" _allowed "${CMAKE_MATCH_2}")
  string(REPLACE "," ";" _public "${CMAKE_MATCH_3}")
  file(GLOB _own ${ROOT}/${_dir}/*.cpp ${ROOT}/${_dir}/*.h)
  file(GLOB _tests ${ROOT}/${_dir}/tests/*.cpp ${ROOT}/${_dir}/tests/*.h)
  foreach(_f IN LISTS _own _tests)
    # Every form the compiler reads: "..." or <...>, with blanks (spaces,
    # tabs) before and after the "#" and none before the name. An include in
    # <...> is one of the tree's when its first folder is a folder of the
    # tree (not <QtCore/...>, <sys/...>); one in "..." always is.
    file(STRINGS ${_f} _incs REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(_inc IN LISTS _incs)
      string(REGEX MATCH "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]*)" _m "${_inc}")
      set(_open "${CMAKE_MATCH_1}")
      set(_path "${CMAKE_MATCH_2}")
      set(_from "")
      if(_path MATCHES "^(.*)/[^/]*$")
        set(_from ${CMAKE_MATCH_1})
      endif()
      if(_from AND _open STREQUAL "<")
        string(REGEX MATCH "^[^/]*" _top "${_from}")
        if(NOT IS_DIRECTORY ${ROOT}/${_top})
          continue()
        endif()
      endif()
      if(_public AND _f IN_LIST _own AND _f MATCHES "\\.h$" AND _from AND NOT _from IN_LIST _public
         AND _from IN_LIST _allowed)
        file(RELATIVE_PATH _relf ${ROOT} ${_f})
        string(APPEND _private "  ${_relf}: ${_inc}\n")
        continue()
      endif()
      if(NOT _from OR _from IN_LIST _allowed OR _from STREQUAL "${_dir}/tests")
        continue()
      endif()
      if(_f IN_LIST _tests AND _from STREQUAL "tests/support")
        continue()
      endif()
      # A test may use the test helpers of a library it may include.
      if(_f IN_LIST _tests AND _from MATCHES "^(.*)/tests$")
        if(CMAKE_MATCH_1 IN_LIST _allowed)
          continue()
        endif()
      endif()
      file(RELATIVE_PATH _relf ${ROOT} ${_f})
      string(APPEND _bad "  ${_relf}: ${_inc}\n")
    endforeach()
  endforeach()
endforeach()
set(_report "")
if(_bad)
  string(APPEND _report "Includes outside the libraries linked:\n${_bad}")
endif()
if(_private)
  string(APPEND _report "Headers including a library their library does not link PUBLIC (link it PUBLIC, or move "
                        "the include into the .cpp):\n${_private}")
endif()
if(_report)
  message(FATAL_ERROR "${_report}")
endif()
