#include "call_cost.h"

#include "description.h"
#include "rig.h"
#include "xms_host.h"

namespace bench {

namespace {

constexpr uint64_t kCallsPerBatch = 10;

bool IsSwitch(uint8_t function) {
  return function == kXmsLocalEnableA20 || function == kXmsLocalDisableA20;
}

// The longest stretch [begin, begin + length) of calls where each call
// after the first follows its predecessor as `follows` says.
template <typename Follows>
void LongestRun(const std::vector<DriverCall>& calls, bool (*first)(uint8_t), Follows follows,
                size_t* begin, size_t* length) {
  *begin = 0;
  *length = 0;
  size_t i = 0;
  while (i < calls.size()) {
    if (!first(calls[i].function)) {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < calls.size() && follows(calls[j - 1].function, calls[j].function)) ++j;
    if (j - i > *length) {
      *begin = i;
      *length = j - i;
    }
    i = j;
  }
}

// A run of `length` calls made `width` at a time (1 for queries, 2 for
// pairs): leave out one batch at each end and take whole batches between.
LoopCost CostOfRun(const std::vector<DriverCall>& calls, size_t begin, size_t length,
                   uint64_t width) {
  LoopCost cost;
  cost.calls = length;
  uint64_t units = length / width;
  if (units < 3 * kCallsPerBatch) return cost;
  uint64_t batches = (units - 2 * kCallsPerBatch) / kCallsPerBatch;
  size_t first = begin + size_t(kCallsPerBatch * width);
  size_t last = first + size_t(batches * kCallsPerBatch * width);
  cost.units = batches * kCallsPerBatch;
  cost.instructions = calls[last].program - calls[first].program;
  return cost;
}

bool IsQuery(uint8_t function) { return function == kXmsQueryA20; }

}  // namespace

LoopCost QueryLoopCost(const std::vector<DriverCall>& calls) {
  size_t begin, length;
  LongestRun(calls, IsQuery, [](uint8_t, uint8_t next) { return next == kXmsQueryA20; }, &begin,
             &length);
  return CostOfRun(calls, begin, length, 1);
}

LoopCost PairLoopCost(const std::vector<DriverCall>& calls) {
  size_t begin, length;
  LongestRun(
      calls, IsSwitch,
      [](uint8_t previous, uint8_t next) { return IsSwitch(next) && next != previous; },
      &begin, &length);
  return CostOfRun(calls, begin, length, 2);
}

bool MeasureCallCost(const std::string& exe_path, const std::vector<std::string>& words,
                     const std::string& description, CallCost* cost) {
  sim::Pc pc;
  if (!sim::BuildMachine(pc, description, &cost->error)) return false;
  sim::SetCommandLine(pc, words);
  rig::Rig rig(pc);
  if (!rig.LoadExe(exe_path, &cost->error)) return false;
  FarAddress entry = pc.xms.entry;
  // The simulated driver answers as it would without the note.
  rig.OnFarCall(entry, [&](RegisterPack& registers) {
    cost->calls.push_back(DriverCall{registers.AH, rig.counts().program});
    sim::FarCall(pc, entry, registers);
  });
  rig::RigResult result = rig.Run();
  cost->out = pc.console.out.bytes;
  if (!result.Clean()) {
    cost->error = result.fault.empty() ? "the program did not end cleanly" : result.fault;
    return false;
  }
  cost->queries = QueryLoopCost(cost->calls);
  cost->pairs = PairLoopCost(cost->calls);
  return true;
}

}  // namespace bench
