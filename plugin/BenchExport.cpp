// Only in the benchmark build of the plug-in (Zyki_Tessaglide_bench): switches
// the per-stage timing on and lets the benchmark read it.
#include "pipeline/BenchSlots.h"

namespace {
struct EnableAtLoad {
  EnableAtLoad() { zyk::EnableBenchSlots(); }
} const g_enable;
}  // namespace

extern "C" __attribute__((visibility("default"))) void ZykiBenchTakePassTimes(double out[zyk::kFrameStageCount]) {
  zyk::TakeBenchTimes(out);
}

extern "C" __attribute__((visibility("default"))) void ZykiBenchUseCpuClock(int on) {
  zyk::UseCpuClockForBench(on != 0);
}
