# What every DOS program of the build shares, whatever its processor: the
# rule that compiles one of its sources, the checks of its arguments, and
# the list of the programs for the host tests. cmake/WatcomProgram.cmake
# builds the programs with Open Watcom (add_dos16_program).
#
# The commands are custom commands, not CMake C++ targets, so no host
# setting (build type, sanitizer or coverage flags, CXXFLAGS) can leak into
# the real-mode code.

include_guard(GLOBAL)

get_filename_component(A20_DOS_LIB_DIR "${CMAKE_CURRENT_LIST_DIR}/../lib" ABSOLUTE)
set(A20_DOS_OUTPUT_DIR "${CMAKE_BINARY_DIR}/dos")
set(A20_DOS_STACK_SIZE 4096 CACHE STRING "Default stack of a DOS program, in bytes")
# What the start-up of a program built for the 80386 says on standard error
# (before exit code 1) on an older processor; the host build's start-up of
# the same program says it too (tools/programs.cpp, from program_list.h).
set(A20_DOS_OLD_PROCESSOR_TEXT "This program needs an 80386 or later processor.")

# Adds the rule that compiles one source of a DOS program:
#
#   _a20_dos_compile_rule(<out_var> CALLER <function> PROGRAM <name>
#     LABEL <text> OBJECT_DIR <dir> SOURCE <file> SUFFIX <.o|.obj>
#     RUN <command> [COMMAND <command>]...)
#
# A relative SOURCE is taken from the current source directory. The object
# is <dir>/<the source's path from the top of the source tree><SUFFIX>, or
# <dir>/<its bare name><SUFFIX> for a source outside the tree, so that no
# object lands outside <dir>. In the commands, <SOURCE> stands for the
# source's absolute path and <OBJECT> for the object's; the commands leave
# a make-style dependency file <OBJECT>.d with absolute paths. Returns the
# object's path in <out_var>.
function(_a20_dos_compile_rule out_var)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "CALLER;PROGRAM;LABEL;OBJECT_DIR;SOURCE;SUFFIX" "RUN")
  if(IS_ABSOLUTE "${ARG_SOURCE}")
    set(abs "${ARG_SOURCE}")
  else()
    get_filename_component(abs "${ARG_SOURCE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  if(NOT EXISTS "${abs}")
    message(FATAL_ERROR "${ARG_CALLER}(${ARG_PROGRAM}): no source ${ARG_SOURCE}")
  endif()
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${abs}")
  if(rel MATCHES "^\\.\\.")
    get_filename_component(rel "${abs}" NAME)
  endif()
  set(object "${ARG_OBJECT_DIR}/${rel}${ARG_SUFFIX}")
  get_filename_component(dir "${object}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  set(run)
  foreach(word IN LISTS ARG_RUN)
    string(REPLACE "<SOURCE>" "${abs}" word "${word}")
    string(REPLACE "<OBJECT>" "${object}" word "${word}")
    list(APPEND run "${word}")
  endforeach()
  add_custom_command(
    OUTPUT "${object}"
    COMMAND ${run}
    DEPENDS "${abs}"
    DEPFILE "${object}.d"
    COMMENT "DOS ${ARG_LABEL}: compiling ${rel}"
    VERBATIM)
  set(${out_var} "${object}" PARENT_SCOPE)
endfunction()

# The checks, defaults and places that every DOS program's arguments give:
# an 8.3 base name, the stack size and the output folder unless given, and
# from them object_dir, exe and map. A macro, so that it sets these in its
# caller's scope.
macro(_a20_dos_program_arguments caller)
  string(LENGTH "${NAME}" _a20_name_length)
  if(NOT NAME MATCHES "^[A-Z0-9_]+$" OR _a20_name_length GREATER 8)
    message(FATAL_ERROR "${caller}(${NAME}): a DOS name of 1 to 8 upper-case letters, digits or _")
  endif()
  if(NOT ARG_STACK)
    set(ARG_STACK ${A20_DOS_STACK_SIZE})
  endif()
  if(NOT ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY "${A20_DOS_OUTPUT_DIR}")
  endif()
  set(object_dir "${ARG_OUTPUT_DIRECTORY}/${NAME}.obj")
  set(exe "${ARG_OUTPUT_DIRECTORY}/${NAME}.EXE")
  set(map "${ARG_OUTPUT_DIRECTORY}/${NAME}.map")
endmacro()

# The program's target dos_<NAME>, built with the .EXE:
# listed in A20_DOS_PROGRAM_TARGETS, its path without extension in the
# global list LIST (A20_DOS16_PROGRAMS, see
# target_dos_programs), and with what the host build takes from it
# (CMakeLists.txt, the program table and the program logic): its entry
# function (A20_ENTRY) and its own sources as absolute paths (A20_SOURCES),
# without the DOS provider; add_dos16_program adds the processor it needs
# (A20_CPU: 8086 or 386).
function(_a20_dos_program_target NAME ENTRY EXE LIST)
  add_custom_target(dos_${NAME} ALL DEPENDS "${EXE}")
  set(sources)
  foreach(source IN LISTS ARGN)
    get_filename_component(source "${source}" ABSOLUTE)
    list(APPEND sources "${source}")
  endforeach()
  set_target_properties(dos_${NAME} PROPERTIES A20_ENTRY "${ENTRY}" A20_SOURCES "${sources}")
  get_filename_component(directory "${EXE}" DIRECTORY)
  set_property(GLOBAL APPEND PROPERTY ${LIST} "${directory}/${NAME}")
  set_property(GLOBAL APPEND PROPERTY A20_DOS_PROGRAM_TARGETS dos_${NAME})
endfunction()

# Gives a host test target the DOS programs defined so far (call it after
# the last add_dos16_program): A20_DOS16_PROGRAMS is a comma-separated list
# of paths without extension, each naming a .EXE and its .map.
function(target_dos_programs target)
  get_property(programs16 GLOBAL PROPERTY A20_DOS16_PROGRAMS)
  get_property(targets GLOBAL PROPERTY A20_DOS_PROGRAM_TARGETS)
  list(JOIN programs16 "," joined16)
  target_compile_definitions(${target} PRIVATE A20_DOS16_PROGRAMS="${joined16}")
  add_dependencies(${target} ${targets})
endfunction()
