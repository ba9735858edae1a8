// What a timed loop of XMS calls costs the program itself: the PC rig runs
// a real .EXE and notes, at every call of the XMS driver, how many of the
// program's own instructions have run so far (the driver stub and the BIOS
// and DOS stand-ins not counted). From the longest run of queries (07h)
// and the longest run of alternating local enables and disables (05h/06h)
// come the program's instructions per query and per pair, taken over
// whole batches of 10, so that the tick test after each batch is spread
// over its calls as it is in the run.
//
// The count is a property of the code: the driver's own time does not
// change it, so a slow driver (a large --xms-cost) gives the same figure
// from a short run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct DriverCall {
  uint8_t function;  // AH at the call
  uint64_t program;  // program instructions executed before it
};

struct LoopCost {
  uint64_t calls = 0;         // driver calls in the run the figure comes from
  uint64_t units = 0;         // queries (pairs) the figure is taken over
  uint64_t instructions = 0;  // program instructions over those units
  double PerUnit() const { return units == 0 ? 0.0 : double(instructions) / double(units); }
};

// The longest run of consecutive 07h calls. Its first and last 10 calls
// are left out (a check of the line may sit next to the loop), and the
// figure is taken over a whole number of batches of 10 between them:
// any stretch of 10k calls inside the loop holds exactly k tick tests.
// units stays 0 when the run is too short for one batch.
LoopCost QueryLoopCost(const std::vector<DriverCall>& calls);
// The same for the longest run of alternating 05h and 06h calls, in
// pairs (either order).
LoopCost PairLoopCost(const std::vector<DriverCall>& calls);

struct CallCost {
  LoopCost queries;
  LoopCost pairs;
  std::vector<DriverCall> calls;
  std::string out;    // the program's standard output
  std::string error;  // why the run could not be made or did not end cleanly
};

// Runs the .EXE with the words as its command line on the simulated PC the
// description builds, the simulated XMS driver behind its entry.
bool MeasureCallCost(const std::string& exe_path, const std::vector<std::string>& words,
                     const std::string& description, CallCost* cost);

}  // namespace bench
