/*
 * Each BenchSlot call closes the open stage and opens the next at one shared clock reading, so no
 * time is lost between neighbouring stages.
 */
#include "pipeline/BenchSlots.h"

#include <GL/glew.h>

#include "platform/Stopwatch.h"

namespace {

bool g_enabled = false;
bool g_cpuClock = false;
double g_totals[zyk::kFrameStageCount] = {};
int g_current = -1;
double g_start = 0.0;

}  // namespace

namespace zyk {

void EnableBenchSlots() { g_enabled = true; }
void UseCpuClockForBench(bool on) { g_cpuClock = on; }

void BenchSlot(int slot) {
  if (!g_enabled) return;
  glFinish();
  const double now = platform::NowMs(g_cpuClock);
  // After -1 no stage is open, so time between frames goes uncharged.
  if (g_current >= 0) g_totals[g_current] += now - g_start;
  g_current = slot;
  g_start = now;
}

void TakeBenchTimes(double out[kFrameStageCount]) {
  for (int i = 0; i < kFrameStageCount; ++i) {
    out[i] = g_totals[i];
    g_totals[i] = 0;
  }
}

}  // namespace zyk
