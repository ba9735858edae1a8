// xms-call-cost: the program's own instructions per XMS query and per
// enable/disable pair in its timed loops, counted on the PC rig.
//
//   xms-call-cost [--machine=OPTIONS] EXE [ARGS...]
//
// OPTIONS is a machine description as ./run.sh takes it (default: a driver
// call costing 1 ms of virtual time, which keeps the run short and does not
// change the count). Prints two lines,
//   queries <instructions per query> over <queries>
//   pairs <instructions per pair> over <pairs>
// and ends with status 1 when the run failed or a loop was not found.
#include <cstdio>
#include <string>
#include <vector>

#include "call_cost.h"

int main(int argc, char** argv) {
  std::string machine = "--xms-cost=1000000";
  int i = 1;
  if (i < argc && std::string(argv[i]).rfind("--machine=", 0) == 0) {
    machine = std::string(argv[i]).substr(10);
    ++i;
  }
  if (i >= argc || argv[i][0] == '-') {
    std::fprintf(stderr, "usage: xms-call-cost [--machine=OPTIONS] EXE [ARGS...]\n");
    return 2;
  }
  std::string exe = argv[i];
  std::vector<std::string> words(argv + i + 1, argv + argc);
  bench::CallCost cost;
  if (!bench::MeasureCallCost(exe, words, machine, &cost)) {
    std::fprintf(stderr, "xms-call-cost: %s: %s\n", exe.c_str(), cost.error.c_str());
    return 1;
  }
  std::printf("queries %.2f over %llu\n", cost.queries.PerUnit(),
              (unsigned long long)cost.queries.units);
  std::printf("pairs %.2f over %llu\n", cost.pairs.PerUnit(),
              (unsigned long long)cost.pairs.units);
  if (cost.queries.units == 0 || cost.pairs.units == 0) {
    std::fprintf(stderr, "xms-call-cost: %s: a timed loop too short to measure\n", exe.c_str());
    return 1;
  }
  return 0;
}
