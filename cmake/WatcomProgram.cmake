# The DOS programs: the same C++ sources as the host build, compiled by
# Open Watcom's 16-bit C++ compiler (small model) as 8086 code (wpp -0) or
# as 16-bit code with 386 instructions behind the start-up's processor
# check (CPU 386: wpp -3), and linked by its linker into MZ executables
# with the 16-bit DOS provider (lib/dos16: start-up, call gates and 32-bit
# arithmetic in nasm, the services as #pragma aux code). A source ending in
# .asm is assembled by nasm (the DOS test programs' own handlers).
#
#   add_dos16_program(NAME ENTRY <extern "C" function> [CPU 8086|386]
#                     [STACK <bytes>] [OUTPUT_DIRECTORY <dir>] SOURCES <file>...)
#
# builds ${CMAKE_BINARY_DIR}/dos/NAME.EXE and its link map NAME.map as part
# of the default target.
#
# Every source given here is held to the dialect that both wpp and g++
# take (README, "Building the DOS programs"): wpp compiles it with every
# warning (-wx) and warnings as errors, so a construct it does not know
# breaks the build.
#
# Where Open Watcom comes from, first match wins:
#   1. $WATCOM, its usual variable: $WATCOM/binl64/wpp or $WATCOM/bin/wpp,
#      headers in $WATCOM/h;
#   2. wpp on PATH (headers in ../h beside its folder);
#   3. the archive of its host tools, A20_WATCOM_ARCHIVE (a -D cache
#      variable, else the environment variable) or, when that is unset,
#      ../shared/toolchains/open-watcom-16.tar.xz beside the source tree
#      when it is there, unpacked into the build tree;
#   4. Open Watcom v2's snapshot of a dated release (A20_WATCOM_URL), checked
#      against its pinned SHA-256 (A20_WATCOM_SHA256) before anything is
#      unpacked; its Linux x86-64 tools (binl64/) and headers (h/) are kept in
#      ${XDG_CACHE_HOME:-~/.cache}/a20toolkit/open-watcom-<SHA-256>/, so that
#      another build folder or clone uses them without a download.

include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/DosProgram.cmake)

# --- Finding the compiler ---------------------------------------------------
# The snapshot Open Watcom v2's release workflow publishes: a tar of the
# installed tree (binl64/ binnt64/ ... h/ lib286/ ...), entries named "./...".
set(A20_WATCOM_PINNED_URL
  "https://github.com/open-watcom/open-watcom-v2/releases/download/2026-11-01-Build/ow-snapshot.tar.xz")
set(A20_WATCOM_PINNED_SHA256 "89e90b7544cf3ea4a38124ec4c104a5027f31101405d7115c3f833daa465bb48")
# The snapshot's tools the build runs (wasm is kept for whoever works on
# the start-up by hand), beside its headers.
set(_a20_watcom_snapshot_tools wpp wlink wasm wlib)

function(_a20_watcom_root_of wpp out_var)
  get_filename_component(bin "${wpp}" DIRECTORY)
  get_filename_component(root "${bin}/.." ABSOLUTE)
  set(${out_var} "${root}" PARENT_SCOPE)
endfunction()

# A setting given with -D, else in the environment, else its default.
function(_a20_watcom_setting name default out_var)
  if(DEFINED CACHE{${name}} AND NOT "$CACHE{${name}}" STREQUAL "")
    set(value "$CACHE{${name}}")
  elseif(DEFINED ENV{${name}} AND NOT "$ENV{${name}}" STREQUAL "")
    set(value "$ENV{${name}}")
  else()
    set(value "${default}")
  endif()
  set(${out_var} "${value}" PARENT_SCOPE)
endfunction()

function(_a20_watcom_complete root out_var)
  set(complete TRUE)
  foreach(needed binl64/wpp binl64/wlink binl64/wlib h/stdint.h)
    if(NOT EXISTS "${root}/${needed}")
      set(complete FALSE)
    endif()
  endforeach()
  set(${out_var} ${complete} PARENT_SCOPE)
endfunction()

# The snapshot, from the cache or downloaded into it. The download and its
# unpacking happen in a folder of their own beside the cache entry, which is
# renamed into place only when the checksum matched and the tools are there:
# a failed or interrupted fetch leaves no entry that a later run would take.
function(_a20_watcom_fetch out_var)
  _a20_watcom_setting(A20_WATCOM_URL "${A20_WATCOM_PINNED_URL}" url)
  _a20_watcom_setting(A20_WATCOM_SHA256 "${A20_WATCOM_PINNED_SHA256}" sha256)
  string(TOLOWER "${sha256}" sha256)
  if(DEFINED ENV{XDG_CACHE_HOME} AND IS_ABSOLUTE "$ENV{XDG_CACHE_HOME}")
    set(cache "$ENV{XDG_CACHE_HOME}/a20toolkit")
  else()
    set(cache "$ENV{HOME}/.cache/a20toolkit")
  endif()
  set(root "${cache}/open-watcom-${sha256}")
  _a20_watcom_complete("${root}" complete)
  if(complete)
    message(STATUS "Open Watcom: the snapshot in ${root}")
    set(${out_var} "${root}/binl64/wpp" PARENT_SCOPE)
    return()
  endif()

  set(how "Set WATCOM to an Open Watcom v2 installation (its binl64/wpp), put its wpp on PATH, \
or set A20_WATCOM_ARCHIVE to open-watcom-16.tar.xz; or configure again once ${url} can be \
reached (A20_WATCOM_URL and A20_WATCOM_SHA256 name a mirror).")
  string(RANDOM LENGTH 10 tag)
  set(work "${cache}/.partial-${tag}")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}/unpacked")
  message(STATUS "Open Watcom: downloading ${url}")
  file(DOWNLOAD "${url}" "${work}/ow-snapshot.tar.xz" STATUS status INACTIVITY_TIMEOUT 60 TLS_VERIFY ON)
  list(GET status 0 code)
  list(GET status 1 text)
  if(NOT code EQUAL 0)
    file(REMOVE_RECURSE "${work}")
    message(FATAL_ERROR "Open Watcom v2 (16-bit C++ compiler wpp and linker wlink) not found, \
and its snapshot could not be downloaded from ${url}: ${text} (curl ${code}). ${how}")
  endif()
  file(SHA256 "${work}/ow-snapshot.tar.xz" got)
  if(NOT got STREQUAL sha256)
    file(SIZE "${work}/ow-snapshot.tar.xz" size)
    file(REMOVE_RECURSE "${work}")
    message(FATAL_ERROR "Open Watcom v2 (16-bit C++ compiler wpp and linker wlink) not found, \
and the snapshot downloaded from ${url} (${size} bytes) has SHA-256 ${got}, not ${sha256}: \
a partial download or another file; nothing was unpacked. ${how}")
  endif()
  set(patterns)
  foreach(tool IN LISTS _a20_watcom_snapshot_tools)
    list(APPEND patterns "binl64/${tool}")
  endforeach()
  file(ARCHIVE_EXTRACT INPUT "${work}/ow-snapshot.tar.xz" DESTINATION "${work}/unpacked"
    PATTERNS ${patterns} h/)
  _a20_watcom_complete("${work}/unpacked" complete)
  if(NOT complete)
    file(REMOVE_RECURSE "${work}")
    message(FATAL_ERROR "Open Watcom v2 (16-bit C++ compiler wpp and linker wlink) not found, \
and the snapshot from ${url} holds no binl64/wpp, binl64/wlink, binl64/wlib and h/stdint.h. ${how}")
  endif()
  # Another configure may have put the same entry in place meanwhile: then
  # the rename fails and that entry is taken.
  file(RENAME "${work}/unpacked" "${root}" RESULT renamed)
  file(REMOVE_RECURSE "${work}")
  _a20_watcom_complete("${root}" complete)
  if(NOT complete)
    message(FATAL_ERROR "Open Watcom: could not put the snapshot into ${root} (${renamed})")
  endif()
  message(STATUS "Open Watcom: the snapshot unpacked into ${root}")
  set(${out_var} "${root}/binl64/wpp" PARENT_SCOPE)
endfunction()

if(NOT A20_WATCOM_WPP OR NOT EXISTS "${A20_WATCOM_WPP}")
  unset(_a20_wpp)
  if(DEFINED ENV{WATCOM} AND NOT "$ENV{WATCOM}" STREQUAL "")
    foreach(bin binl64 bin)
      if(NOT _a20_wpp AND EXISTS "$ENV{WATCOM}/${bin}/wpp")
        set(_a20_wpp "$ENV{WATCOM}/${bin}/wpp")
      endif()
    endforeach()
    if(NOT _a20_wpp)
      message(FATAL_ERROR "WATCOM is $ENV{WATCOM}, but neither $ENV{WATCOM}/binl64/wpp nor "
        "$ENV{WATCOM}/bin/wpp exists")
    endif()
  endif()
  if(NOT _a20_wpp)
    find_program(_a20_wpp_on_path NAMES wpp NO_CACHE)
    if(_a20_wpp_on_path)
      set(_a20_wpp "${_a20_wpp_on_path}")
    endif()
  endif()
  if(NOT _a20_wpp)
    get_filename_component(_a20_shared_archive
      "${PROJECT_SOURCE_DIR}/../shared/toolchains/open-watcom-16.tar.xz" ABSOLUTE)
    _a20_watcom_setting(A20_WATCOM_ARCHIVE "" _a20_archive)
    if(NOT _a20_archive AND EXISTS "${_a20_shared_archive}")
      set(_a20_archive "${_a20_shared_archive}")
    endif()
    if(_a20_archive)
      if(NOT EXISTS "${_a20_archive}")
        message(FATAL_ERROR "Open Watcom v2 (16-bit C++ compiler wpp and linker wlink) not found: "
          "A20_WATCOM_ARCHIVE is ${_a20_archive}, which does not exist. Set it to "
          "open-watcom-16.tar.xz, set WATCOM to an Open Watcom installation or put its wpp on "
          "PATH; without any of them configuring fetches Open Watcom v2's snapshot.")
      endif()
      set(_a20_unpacked "${CMAKE_BINARY_DIR}/open-watcom")
      file(REMOVE_RECURSE "${_a20_unpacked}")
      file(ARCHIVE_EXTRACT INPUT "${_a20_archive}" DESTINATION "${_a20_unpacked}")
      file(GLOB _a20_wpp "${_a20_unpacked}/*/bin/wpp")
      if(NOT _a20_wpp)
        message(FATAL_ERROR "${_a20_archive} holds no */bin/wpp")
      endif()
      message(STATUS "Open Watcom: unpacked ${_a20_archive}")
    else()
      _a20_watcom_fetch(_a20_wpp)
    endif()
  endif()
  set(A20_WATCOM_WPP "${_a20_wpp}" CACHE FILEPATH "Open Watcom's 16-bit C++ compiler" FORCE)
endif()
_a20_watcom_root_of("${A20_WATCOM_WPP}" A20_WATCOM_ROOT)
get_filename_component(_a20_watcom_bin "${A20_WATCOM_WPP}" DIRECTORY)
set(A20_WATCOM_WLINK "${_a20_watcom_bin}/wlink")
set(A20_WATCOM_WLIB "${_a20_watcom_bin}/wlib")
set(A20_WATCOM_INCLUDE "${A20_WATCOM_ROOT}/h")
foreach(needed "${A20_WATCOM_WLINK}" "${A20_WATCOM_WLIB}" "${A20_WATCOM_INCLUDE}/stdint.h")
  if(NOT EXISTS "${needed}")
    message(FATAL_ERROR "Open Watcom at ${A20_WATCOM_ROOT} is incomplete: no ${needed}")
  endif()
endforeach()
message(STATUS "Open Watcom: ${A20_WATCOM_WPP}")
find_program(A20_DOS16_NASM nasm REQUIRED)

# --- Flags --------------------------------------------------------------------
set(A20_DOS16_PROVIDER_DIR "${A20_DOS_LIB_DIR}/dos16")
set(A20_DOS16_CXX_FLAGS
  # Small model, DOS; no run-time library, no stack checks, no exceptions;
  # size first. The processor (-0 or -3) is the program's.
  -ms -bt=dos -zl -zls -s -xd -os
  # The dialect: C++98 with static_assert.
  -zastd=c++0x
  # Each function in a segment of its own, so the linker drops what a
  # program does not call.
  -zm
  # No debug data, no file names in the objects: the same bytes from any
  # folder.
  -d0 -zld
  # Every warning wpp knows, as an error.
  -wx -we -zq
  # Errors on the console only, no .err file beside the object.
  -fr
  # Only the headers named here: the compiler's own, the library's and the
  # provider's own that lib/ names without a folder (xms_inline_call.h).
  -x -i=${A20_WATCOM_INCLUDE} -i=${A20_DOS_LIB_DIR} -i=${A20_DOS16_PROVIDER_DIR})

# The host tool that sets the header's maximum allocation to its minimum
# (wlink asks for all memory), so that DOS gives the program no more than
# image, BSS and stack.
add_executable(a20-dos16-exact-alloc ${A20_DOS16_PROVIDER_DIR}/exact_alloc.cpp)

# The provider: the services and the call gates, compiled for each program
# with its flags, and the assembled gates; they go into a library of the
# program's, so that it links only the units it calls (the linker drops
# unused compiled functions one by one, but takes an object whole, and
# every object it is given).
set(A20_DOS16_PROVIDER_SOURCES
  "${A20_DOS16_PROVIDER_DIR}/machine.cpp"
  "${A20_DOS16_PROVIDER_DIR}/call_gates.cpp"
  "${A20_DOS16_PROVIDER_DIR}/xms_direct_call.cpp"
  "${A20_DOS16_PROVIDER_DIR}/processor.cpp"
  "${A20_DOS16_PROVIDER_DIR}/memory_write.cpp")
# Its assembly units (lib/dos16/<name>.asm): the call gates, the 32-bit
# multiplication and division the compiled code calls (each a unit of its
# own, linked only where it is called).
set(A20_DOS16_PROVIDER_ASSEMBLY gates multiply divide)

# wpp names the source in its dependency file without its folder; this
# script, run after each compile, puts the absolute path there.
set(_a20_watcom_depfile_script "${CMAKE_CURRENT_LIST_DIR}/WatcomDepfile.cmake")

function(_a20_dos16_compile out_var program cpu_flag object_dir source)
  _a20_dos_compile_rule(object CALLER add_dos16_program PROGRAM ${program}
    LABEL "${program}" OBJECT_DIR "${object_dir}" SOURCE "${source}" SUFFIX .obj
    RUN "${A20_WATCOM_WPP}" ${cpu_flag} ${A20_DOS16_CXX_FLAGS} -ad=<OBJECT>.d -adt=<OBJECT> -adfs
        -fo=<OBJECT> "<SOURCE>"
    COMMAND "${CMAKE_COMMAND}" -DDEPFILE=<OBJECT>.d -DSOURCE=<SOURCE>
        -P "${_a20_watcom_depfile_script}")
  set(${out_var} "${object}" PARENT_SCOPE)
endfunction()

function(add_dos16_program NAME)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "ENTRY;STACK;CPU;OUTPUT_DIRECTORY" "SOURCES")
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_ENTRY OR NOT ARG_SOURCES)
    message(FATAL_ERROR "add_dos16_program(${NAME} ENTRY fn [CPU 8086|386] SOURCES ...)")
  endif()
  _a20_dos_program_arguments(add_dos16_program)
  # 8086 code, or 16-bit code with 386 instructions and the 32-bit call
  # gates, behind the start-up's processor check.
  if(NOT ARG_CPU OR ARG_CPU STREQUAL "8086")
    set(cpu_flag -0)
    set(nasm_cpu)
  elseif(ARG_CPU STREQUAL "386")
    set(cpu_flag -3)
    set(nasm_cpu -DA20_DOS16_386 -DA20_DOS16_CHECK_386
        "-DA20_DOS16_OLD_PROCESSOR_TEXT=\"${A20_DOS_OLD_PROCESSOR_TEXT}\"")
  else()
    message(FATAL_ERROR "add_dos16_program(${NAME}): CPU is 8086 or 386, not ${ARG_CPU}")
  endif()
  file(MAKE_DIRECTORY "${object_dir}")

  set(objects)
  foreach(source IN LISTS ARG_SOURCES)
    if(source MATCHES "\\.asm$")
      # An assembly unit of the program's own (the DOS test programs').
      _a20_dos_compile_rule(object CALLER add_dos16_program PROGRAM ${NAME}
        LABEL "${NAME}" OBJECT_DIR "${object_dir}" SOURCE "${source}" SUFFIX .obj
        RUN "${A20_DOS16_NASM}" -f obj ${nasm_cpu} -MD <OBJECT>.d -MT <OBJECT>
            -o <OBJECT> <SOURCE>)
    else()
      _a20_dos16_compile(object ${NAME} ${cpu_flag} "${object_dir}" "${source}")
    endif()
    list(APPEND objects "${object}")
  endforeach()
  set(provider_objects)
  foreach(unit IN LISTS A20_DOS16_PROVIDER_ASSEMBLY)
    set(object "${object_dir}/${unit}.obj")
    add_custom_command(
      OUTPUT "${object}"
      COMMAND "${A20_DOS16_NASM}" -f obj ${nasm_cpu} -o "${object}"
              "${A20_DOS16_PROVIDER_DIR}/${unit}.asm"
      DEPENDS "${A20_DOS16_PROVIDER_DIR}/${unit}.asm"
      COMMENT "DOS ${NAME}: ${unit}.asm"
      VERBATIM)
    list(APPEND provider_objects "${object}")
  endforeach()
  foreach(source IN LISTS A20_DOS16_PROVIDER_SOURCES)
    _a20_dos16_compile(object ${NAME} ${cpu_flag} "${object_dir}" "${source}")
    list(APPEND provider_objects "${object}")
  endforeach()
  set(provider "${object_dir}/provider.lib")
  set(provider_members)
  foreach(object IN LISTS provider_objects)
    list(APPEND provider_members "+${object}")
  endforeach()
  add_custom_command(
    OUTPUT "${provider}"
    COMMAND "${CMAKE_COMMAND}" -E rm -f "${provider}"
    COMMAND "${A20_WATCOM_WLIB}" -q -n -b "${provider}" ${provider_members}
    DEPENDS ${provider_objects}
    COMMENT "DOS ${NAME}: provider library"
    VERBATIM)
  set(startup "${object_dir}/startup.obj")
  add_custom_command(
    OUTPUT "${startup}"
    COMMAND "${A20_DOS16_NASM}" -f obj -DA20_DOS16_STACK_SIZE=${ARG_STACK} ${nasm_cpu}
            -o "${startup}" "${A20_DOS16_PROVIDER_DIR}/startup.asm"
    DEPENDS "${A20_DOS16_PROVIDER_DIR}/startup.asm"
    COMMENT "DOS ${NAME}: start-up"
    VERBATIM)

  # The start-up object first: its segments set the order (code, data,
  # BSS, stack). Watcom's names: main is ENTRY_, the start-up calls
  # DosProgramEntry_.
  set(files "${startup}" ${objects})
  list(JOIN files "," files)
  add_custom_command(
    OUTPUT "${exe}" "${map}"
    COMMAND "${A20_WATCOM_WLINK}" format dos name "${exe}"
            option quiet,dosseg,eliminate,caseexact,nodefaultlibs,map=${map}
            alias DosProgramEntry_=${ARG_ENTRY}_
            file "${files}"
            library "${provider}"
    COMMAND a20-dos16-exact-alloc "${exe}"
    DEPENDS "${startup}" ${objects} "${provider}" a20-dos16-exact-alloc
    COMMENT "DOS ${NAME}: linking ${NAME}.EXE"
    VERBATIM)
  _a20_dos_program_target(${NAME} ${ARG_ENTRY} "${exe}" A20_DOS16_PROGRAMS ${ARG_SOURCES})
  if(ARG_CPU STREQUAL "386")
    set_target_properties(dos_${NAME} PROPERTIES A20_CPU 386)
  else()
    set_target_properties(dos_${NAME} PROPERTIES A20_CPU 8086)
  endif()
endfunction()
