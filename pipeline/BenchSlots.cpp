#include "pipeline/BenchSlots.h"

#include <GL/glew.h>

#include <chrono>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;
bool g_enabled = false;
bool g_cpuClock = false;
double g_totals[8] = {0, 0, 0, 0, 0, 0, 0, 0};
int g_current = -1;
double g_start = 0.0;

}  // namespace

namespace zyk {

void EnableBenchSlots() { g_enabled = true; }
void UseCpuClockForBench(bool on) { g_cpuClock = on; }

double NowMs() {
#ifndef _WIN32  // the benchmark runs on Linux; Windows builds keep the steady clock
  if (g_cpuClock) {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
  }
#endif
  return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

void BenchSlot(int slot) {
  if (!g_enabled) return;
  glFinish();
  const double now = NowMs();
  if (g_current >= 0) g_totals[g_current] += now - g_start;
  g_current = slot;
  g_start = now;
}

void TakeBenchTimes(double out[8]) {
  for (int i = 0; i < 8; ++i) {
    out[i] = g_totals[i];
    g_totals[i] = 0;
  }
}

}  // namespace zyk
