// The clock measurements read: wall time, or the process's CPU time (every
// thread, the software renderer's included), which a busy machine disturbs far
// less. The plug-in's stage timing and the benchmark read the same one.
#pragma once

#include <chrono>
#include <ctime>

namespace zyk::platform {

inline double NowMs(bool processCpuTime) {
#ifndef _WIN32  // MinGW has no process CPU clock without winpthreads; Windows keeps the steady clock
  if (processCpuTime) {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
  }
#else
  (void)processCpuTime;
#endif
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace zyk::platform
