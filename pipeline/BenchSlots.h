// Per-stage wall-clock times for the benchmark build of the plug-in: at every
// timer-slot boundary it finishes the GPU's work and charges the elapsed time
// to the stage that just ended. Off (one test of a flag) unless the benchmark
// module switches it on; the product never does.
#pragma once

#include "pipeline/FrameStages.h"

namespace zyk {

// slot (a FrameStage) begins that stage; -1 ends the frame's last stage.
void BenchSlot(int slot);
// Switched on by the benchmark module at load.
void EnableBenchSlots();
// Process CPU time instead of wall time (the benchmark's --cpu-clock).
void UseCpuClockForBench(bool on);
// Takes and clears the sums, one per stage in FrameStage order.
void TakeBenchTimes(double out[kFrameStageCount]);

}  // namespace zyk
