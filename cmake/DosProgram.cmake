# Building the DOS programs: the same C++ sources as the host build,
# compiled by g++ for 16-bit real mode and linked into tiny-model MZ
# executables with the DOS provider of the machine services (lib/dos).
#
#   add_dos_program(NAME ENTRY <extern "C" function> [STACK <bytes>]
#                   [OUTPUT_DIRECTORY <dir>] SOURCES <file>...)
#
# builds ${CMAKE_BINARY_DIR}/dos/NAME.EXE (or <dir>/NAME.EXE) and its link
# map NAME.map as part of the default target. Relative source paths are taken from the current
# source directory. The entry is an extern "C" void function; the start-up
# code calls it on a 386 or later and exits with code 0 when it returns.
#
# The commands are custom commands, not CMake C++ targets, so no host
# setting (build type, sanitizer or coverage flags, CXXFLAGS) can leak into
# the real-mode code.

include_guard(GLOBAL)

get_filename_component(A20_DOS_LIB_DIR "${CMAKE_CURRENT_LIST_DIR}/../lib" ABSOLUTE)
set(A20_DOS_PROVIDER_DIR "${A20_DOS_LIB_DIR}/dos")
set(A20_DOS_OUTPUT_DIR "${CMAKE_BINARY_DIR}/dos")

# Only g++ knows -m16; use the host compiler when it is g++.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(_a20_dos_default_cxx "${CMAKE_CXX_COMPILER}")
else()
  find_program(_a20_dos_default_cxx NAMES g++ REQUIRED)
endif()
set(A20_DOS_CXX "${_a20_dos_default_cxx}" CACHE FILEPATH "g++ used for the 16-bit DOS build")
find_program(A20_DOS_LD NAMES ld.bfd ld REQUIRED)
find_program(A20_DOS_AR NAMES ar REQUIRED)
find_program(A20_DOS_OBJCOPY NAMES objcopy REQUIRED)
set(A20_DOS_STACK_SIZE 4096 CACHE STRING "Default stack of a DOS program, in bytes")

set(A20_DOS_CXX_FLAGS
  -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic
  -fno-stack-protector -fno-asynchronous-unwind-tables -nostdlib
  -std=c++17 -fno-threadsafe-statics
  # Loops must stay loops: the runtime's own memset/memcpy/strlen would
  # otherwise be turned into calls of themselves.
  -fno-tree-loop-distribute-patterns
  # Lets the linker drop what a program does not use.
  -ffunction-sections -fdata-sections
  # Smaller code, measured on the six programs (about a fifth less, with
  # VARNOSK's timed loops unchanged): 4-byte stack alignment, as real mode
  # needs no more; small structs such as XmsAnswer returned in registers;
  # data aligned only as the ABI asks; no out-of-line partial copies; no
  # jump tables; the first three arguments in EAX, EDX and ECX, the
  # assembly entry points keeping their stack arguments (stack_arguments.h);
  # no frame pointer, so EBP is one more register: the inline XMS calls
  # clobber it, since a driver keeps only BP of it (GATETEST's driver
  # changes the upper half and checks a sum the compiled code keeps).
  -mpreferred-stack-boundary=2 -freg-struct-return -malign-data=abi
  -fno-partial-inlining -fno-jump-tables -mregparm=3 -fomit-frame-pointer
  -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Werror
  -I "${A20_DOS_LIB_DIR}"
  # The provider's own headers that lib/ names without a folder
  # (xms_inline_call.h).
  -I "${A20_DOS_PROVIDER_DIR}")

# The provider: start-up code (always linked) and the services, which go
# into an archive so that a program links only the units it calls: a
# program without XMS calls then needs no XmsEntry, which lives with the
# XMS functions in lib/xms.cpp.
set(A20_DOS_STARTUP "${A20_DOS_PROVIDER_DIR}/startup.S")
set(A20_DOS_PROVIDER_SOURCES
  "${A20_DOS_PROVIDER_DIR}/machine.cpp"
  "${A20_DOS_PROVIDER_DIR}/gates.S"
  "${A20_DOS_PROVIDER_DIR}/xms_direct.cpp"
  "${A20_DOS_PROVIDER_DIR}/runtime.cpp")
set(A20_DOS_LINKER_SCRIPT "${A20_DOS_PROVIDER_DIR}/dos.ld")
# Declares the assembly entry points with stack arguments in every C++ unit.
set(A20_DOS_STACK_ARGUMENTS_HEADER "${A20_DOS_PROVIDER_DIR}/stack_arguments.h")

# Adds the rule that compiles one source of a DOS program, for both DOS
# builds:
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

# Compiles one source for the 386 DOS build into ${object_dir}; returns the
# object's path in ${out_var}.
function(_a20_dos_compile out_var program object_dir source)
  set(forced_include)
  if(NOT source MATCHES "\\.S$")
    set(forced_include -include "${A20_DOS_STACK_ARGUMENTS_HEADER}")
  endif()
  _a20_dos_compile_rule(object CALLER add_dos_program PROGRAM ${program} LABEL ${program}
    OBJECT_DIR "${object_dir}" SOURCE "${source}" SUFFIX .o
    RUN "${A20_DOS_CXX}" ${A20_DOS_CXX_FLAGS} ${forced_include}
        -MD -MF "<OBJECT>.d" -MT "<OBJECT>" -c "<SOURCE>" -o "<OBJECT>")
  set(${out_var} "${object}" PARENT_SCOPE)
endfunction()

# The checks, defaults and places that every DOS program's arguments give,
# for both compilers: an 8.3 base name, the stack size and the output
# folder unless given, and from them object_dir, exe and map. A macro, so
# that it sets these in its caller's scope.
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

# The program's target dos_<NAME>, built with the .EXE, for both compilers:
# listed in A20_DOS_PROGRAM_TARGETS, its path without extension in the
# global list LIST (A20_DOS_PROGRAMS or A20_DOS16_PROGRAMS, see
# target_dos_programs), and with what the host build takes from it
# (CMakeLists.txt, the program table and the program logic): its entry
# function (A20_ENTRY) and its own sources as absolute paths (A20_SOURCES),
# without the DOS provider.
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

function(add_dos_program NAME)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "ENTRY;STACK;OUTPUT_DIRECTORY" "SOURCES")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "add_dos_program(${NAME}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_ENTRY)
    message(FATAL_ERROR "add_dos_program(${NAME}): ENTRY is required")
  endif()
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "add_dos_program(${NAME}): SOURCES is required")
  endif()
  _a20_dos_program_arguments(add_dos_program)
  set(elf "${object_dir}/${NAME}.elf")

  set(program_objects)
  foreach(source IN LISTS ARG_SOURCES)
    _a20_dos_compile(object ${NAME} "${object_dir}" "${source}")
    list(APPEND program_objects "${object}")
  endforeach()

  _a20_dos_compile(startup_object ${NAME} "${object_dir}" "${A20_DOS_STARTUP}")
  set(provider_objects)
  foreach(source IN LISTS A20_DOS_PROVIDER_SOURCES)
    _a20_dos_compile(object ${NAME} "${object_dir}" "${source}")
    list(APPEND provider_objects "${object}")
  endforeach()
  set(archive "${object_dir}/dosprovider.a")
  add_custom_command(
    OUTPUT "${archive}"
    COMMAND "${CMAKE_COMMAND}" -E rm -f "${archive}"
    COMMAND "${A20_DOS_AR}" rcs "${archive}" ${provider_objects}
    DEPENDS ${provider_objects}
    COMMENT "DOS ${NAME}: provider archive"
    VERBATIM)

  # --require-defined makes a missing entry an error and keeps it from
  # garbage collection; DosProgramEntry is what the start-up code calls.
  # Undefined symbols are errors for this output anyway, and an input
  # section the script does not place is one too.
  add_custom_command(
    OUTPUT "${exe}" "${map}" "${elf}"
    COMMAND "${A20_DOS_LD}" -m elf_i386 -static -nostdlib --gc-sections
            --orphan-handling=error --fatal-warnings --no-warn-rwx-segments
            -T "${A20_DOS_LINKER_SCRIPT}"
            --defsym=__dos_stack_size=${ARG_STACK}
            --require-defined=${ARG_ENTRY}
            --defsym=DosProgramEntry=${ARG_ENTRY}
            -Map=${map}
            -o "${elf}"
            ${program_objects} "${startup_object}" "${archive}"
    COMMAND "${A20_DOS_OBJCOPY}" -O binary "${elf}" "${exe}"
    DEPENDS ${program_objects} "${startup_object}" "${archive}" "${A20_DOS_LINKER_SCRIPT}"
    COMMENT "DOS ${NAME}: linking ${NAME}.EXE"
    VERBATIM)

  _a20_dos_program_target(${NAME} ${ARG_ENTRY} "${exe}" A20_DOS_PROGRAMS ${ARG_SOURCES})
endfunction()

# Gives a host test target the DOS programs defined so far (call it after
# the last add_dos_program): A20_DOS_PROGRAMS is a comma-separated list of
# paths without extension, each naming a .EXE and its .map;
# A20_DOS16_PROGRAMS the same for the 8086 programs (add_dos16_program).
function(target_dos_programs target)
  get_property(programs GLOBAL PROPERTY A20_DOS_PROGRAMS)
  get_property(programs16 GLOBAL PROPERTY A20_DOS16_PROGRAMS)
  get_property(targets GLOBAL PROPERTY A20_DOS_PROGRAM_TARGETS)
  list(JOIN programs "," joined)
  list(JOIN programs16 "," joined16)
  target_compile_definitions(${target} PRIVATE A20_DOS_PROGRAMS="${joined}"
    A20_DOS16_PROGRAMS="${joined16}")
  add_dependencies(${target} ${targets})
endfunction()
