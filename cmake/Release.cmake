# The release files: A20TOOLS.ZIP, A20TOOLS.IMG, the FreeDOS package
# FREEDOS/A20TOOLS.ZIP, the web site A20SITE.ZIP (also unpacked as
# dist/site/) and SHA256.TXT, written to dist/ by scripts/release.sh: the
# target "release", and the release tests (label release) where the tests
# are built.
#
# Include this from the top-level CMakeLists.txt after A20_RELEASE_PROGRAMS
# is read from tools/programs.txt and after add_subdirectory(release) (the
# emulators the site carries). That list is the one place that says what
# ships: the ZIP, the floppy, the FreeDOS package, the site, the manual
# pages (doc/<NAME>.TXT) and the release tests all follow it.
#
# What scripts/release.sh, scripts/manuals.sh, scripts/exe-sizes.sh and the
# tests need from this build goes into the build's release/release.conf
# (build/release/release.conf), a file of shell assignments.

set(A20_RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
set(A20_RELEASE_CONF ${A20_RELEASE_DIR}/release.conf)
set(A20_RELEASE_DIST ${PROJECT_SOURCE_DIR}/dist)

set(_a20_release_targets)
foreach(program IN LISTS A20_RELEASE_PROGRAMS)
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/doc/${program}.TXT)
    message(FATAL_ERROR "tools/programs.txt names ${program}: its manual page doc/${program}.TXT is missing")
  endif()
  list(APPEND _a20_release_targets dos_${program})
endforeach()
list(JOIN A20_RELEASE_PROGRAMS " " _a20_release_programs)

file(GENERATE OUTPUT ${A20_RELEASE_CONF} CONTENT
"# Written by CMake (cmake/Release.cmake); read by scripts/release.sh,
# scripts/manuals.sh and tests/release/.
A20_VERSION='${PROJECT_VERSION}'
A20_PROGRAMS='${_a20_release_programs}'
A20_DOS_DIR='${A20_DOS_DIR}'
A20_SIM_RUN='$<TARGET_FILE:a20sim-run>'
A20_WATCOM='${A20_WATCOM_ROOT}'
A20_EMULATORS_DIR='${A20_EMULATORS_DIR}'
")

# What the release is made of: the DOS programs, and the simulated PC that
# runs the manuals' sample screens.
add_custom_target(release_programs DEPENDS ${_a20_release_targets})
# The web site's emulators (npm emulators, release/CMakeLists.txt).
add_dependencies(release_programs emulators_npm)
add_custom_target(release_inputs DEPENDS release_programs a20sim-run)

# cmake --build build --target release: dist/ from this build.
add_custom_target(release
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/release.sh --no-build
          --build ${CMAKE_BINARY_DIR} --dist ${A20_RELEASE_DIST}
  DEPENDS release_inputs
  USES_TERMINAL
  VERBATIM)

if(NOT A20_TESTS)
  return()
endif()

# ---------------------------------------------------------------------------
# Tests, label "release". release.build writes dist/ (from this build, as it
# stands) for the tests that check the files; the manual samples are checked
# by a test of their own, side by side with it.
# ---------------------------------------------------------------------------
set(A20_RELEASE_TEST_DIR ${PROJECT_SOURCE_DIR}/tests/release)
add_test(NAME release.build
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/release.sh --no-build --no-sample-check
          --build ${CMAKE_BINARY_DIR} --dist ${A20_RELEASE_DIST})
set_tests_properties(release.build PROPERTIES
  FIXTURES_SETUP a20_release_files LABELS release TIMEOUT 120)

add_test(NAME release.manual_samples
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/manuals.sh --build ${CMAKE_BINARY_DIR} check)
set_tests_properties(release.manual_samples PROPERTIES LABELS release TIMEOUT 180)

add_test(NAME release.contents
  COMMAND bash ${A20_RELEASE_TEST_DIR}/check_contents.sh ${CMAKE_BINARY_DIR} ${A20_RELEASE_DIST})
add_test(NAME release.reproducible
  COMMAND bash ${A20_RELEASE_TEST_DIR}/reproducible.sh ${CMAKE_BINARY_DIR} ${A20_RELEASE_DIST})
add_test(NAME release.floppy_in_dosbox
  COMMAND bash ${A20_RELEASE_TEST_DIR}/floppy_in_dosbox.sh ${CMAKE_BINARY_DIR} ${A20_RELEASE_DIST})
# Nothing that ships is built from tests/: the same files from a tree without it.
add_test(NAME release.without_tests
  COMMAND bash ${A20_RELEASE_TEST_DIR}/without_tests.sh ${CMAKE_BINARY_DIR} ${A20_RELEASE_DIST})
set_tests_properties(release.contents release.reproducible release.floppy_in_dosbox
  release.without_tests PROPERTIES
  FIXTURES_REQUIRED a20_release_files LABELS release TIMEOUT 300)
# The second builds are the longest of them: start them early.
set_tests_properties(release.reproducible release.without_tests PROPERTIES COST 60)

# A clone with core.autocrlf=true checks out the files as stored.
add_test(NAME release.line_ends COMMAND bash ${A20_RELEASE_TEST_DIR}/line_ends.sh)
set_tests_properties(release.line_ends PROPERTIES LABELS release TIMEOUT 60)

# The README's table of program sizes is the build's (core tests, no label):
# scripts/exe-sizes.sh update writes it.
add_test(NAME readme.exe_sizes
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/exe-sizes.sh --build ${CMAKE_BINARY_DIR} check)
add_test(NAME readme.exe_sizes_script
  COMMAND bash ${A20_RELEASE_TEST_DIR}/exe_sizes_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(readme.exe_sizes readme.exe_sizes_script PROPERTIES TIMEOUT 60)
