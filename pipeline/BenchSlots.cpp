#include "pipeline/BenchSlots.h"

#include <GL/glew.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
bool g_enabled = false;
double g_totals[8] = {0, 0, 0, 0, 0, 0, 0, 0};
int g_current = -1;
Clock::time_point g_start;

}  // namespace

namespace zyk {

void EnableBenchSlots() { g_enabled = true; }

void BenchSlot(int slot) {
  if (!g_enabled) return;
  glFinish();
  const Clock::time_point now = Clock::now();
  if (g_current >= 0) g_totals[g_current] += std::chrono::duration<double, std::milli>(now - g_start).count();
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
