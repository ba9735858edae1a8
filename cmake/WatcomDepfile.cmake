# Run by the 8086 build after each wpp compile:
#   cmake -DDEPFILE=<file.d> -DSOURCE=<absolute source> -P WatcomDepfile.cmake
#
# wpp's make-style dependency file names the headers as it opened them
# (absolute here, since the source and every -i folder are), but the
# source itself by its bare name, with or without -add: "x.obj : talmore.cpp
# /abs/lib/machine.h ...". Ninja would look for talmore.cpp in the build
# folder, never find it and rebuild the object every time. This puts the
# source's absolute path in that first place.

foreach(var DEPFILE SOURCE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "WatcomDepfile.cmake: ${var} not given")
  endif()
endforeach()
file(READ "${DEPFILE}" text)
string(FIND "${text}" " : " colon)
if(colon LESS 0)
  message(FATAL_ERROR "${DEPFILE}: no \"target : dependencies\" line")
endif()
math(EXPR rest_at "${colon} + 3")
string(SUBSTRING "${text}" 0 ${rest_at} head)
string(SUBSTRING "${text}" ${rest_at} -1 rest)
string(REGEX MATCH "^[^ \t\r\n]+" first "${rest}")
get_filename_component(source_name "${SOURCE}" NAME)
if(first STREQUAL SOURCE)
  return()
endif()
if(NOT first STREQUAL source_name)
  message(FATAL_ERROR "${DEPFILE}: first dependency is \"${first}\", "
    "expected ${source_name} or ${SOURCE}")
endif()
string(LENGTH "${first}" first_length)
string(SUBSTRING "${rest}" ${first_length} -1 rest)
file(WRITE "${DEPFILE}" "${head}${SOURCE}${rest}")
