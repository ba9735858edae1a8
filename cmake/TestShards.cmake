# Runs a GoogleTest binary as a few ctest tests, each a shard of its cases
# (GoogleTest's GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX): every case runs,
# once, in one of SHARDS processes instead of a process of its own. Most of
# the suite's time on a small machine was the start-up of a sanitized
# process per case. A single case still runs by itself with
#   build/host_tests --gtest_filter='Suite.Case'
#
#   a20_add_gtest_shards(<target> SHARDS <n> [PROPERTIES <ctest properties>...])
include_guard(GLOBAL)

function(a20_add_gtest_shards target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "SHARDS" "PROPERTIES")
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(name "${target}.shard${number}of${ARG_SHARDS}")
    add_test(NAME ${name} COMMAND ${target})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}"
      ${ARG_PROPERTIES})
  endforeach()
endfunction()
