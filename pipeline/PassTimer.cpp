#include "pipeline/PassTimer.h"

#include <GL/glew.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ffgl/GlObject.h"
#include "platform/CurrentGlContext.h"

namespace zyk {

namespace {

constexpr int kSlots = kFrameStageCount;
constexpr uint32_t kReportEvery = 30;

// Query objects are not shared between GL contexts: each context the frames
// run in gets its own eight, made there on first use. They are kept for the
// process and go when their context goes.
struct ContextQueries {
  const void* context = nullptr;
  ffglex::QueryObject queries[kSlots];
  bool begun = false;  // every query has been begun once, so glIsQuery knows it

  void Make() {
    for (ffglex::QueryObject& q : queries) q = ffglex::MakeQuery();
    begun = false;
  }
  // Without deleting: at the library's unload, or when the context is gone.
  void Forget() {
    for (ffglex::QueryObject& q : queries) q.Forget();
  }
};

struct PassTimes {
  bool enabled = std::getenv("FX_PASS_TIMES") != nullptr;  // read once, at library load
  std::vector<ContextQueries> contexts;
  ContextQueries* current = nullptr;  // the set the running frame uses
  bool pending[kSlots] = {};
  double sums[kSlots] = {};
  int active = -1;
  uint32_t framesSinceReport = 0;  // 0..kReportEvery - 1: starts again at each report

  // The library is being unloaded: no context or callable GL can be assumed.
  ~PassTimes() {
    for (ContextQueries& q : contexts) q.Forget();
  }
};

PassTimes g_times;

// The query set of the context current now. A context that went away may have
// its address reused by a new one, whose names are then not the ones
// remembered: such a set is made again.
ContextQueries& QueriesOfCurrentContext() {
  const void* context = platform::CurrentGlContext();
  if (g_times.current && g_times.current->context == context) return *g_times.current;
  for (ContextQueries& q : g_times.contexts) {
    if (q.context != context) continue;
    if (q.begun && !glIsQuery(q.queries[0].name())) {
      // The numbers are a new context's now, perhaps its own objects.
      q.Forget();
      q.Make();
    }
    return q;
  }
  g_times.contexts.emplace_back();
  ContextQueries& fresh = g_times.contexts.back();
  fresh.context = context;
  fresh.Make();
  return fresh;
}

void EndActive() {
  if (g_times.active < 0) return;
  glEndQuery(GL_TIME_ELAPSED);
  g_times.active = -1;
}

}  // namespace

void PassTimerSwitch(int slot) {
  if (!g_times.enabled || slot < 0 || slot >= kSlots) return;
  if (g_times.active < 0) {
    // A frame's first switch: results of any earlier frame were read by its report.
    for (bool& p : g_times.pending) p = false;
    g_times.current = &QueriesOfCurrentContext();
  }
  EndActive();
  glBeginQuery(GL_TIME_ELAPSED, g_times.current->queries[slot].name());
  if (slot == 0) g_times.current->begun = true;  // glIsQuery knows queries[0] from now on
  g_times.pending[slot] = true;
  g_times.active = slot;
}

void PassTimeReport() {
  if (!g_times.enabled) return;
  EndActive();
  if (g_times.current) {
    for (int i = 0; i < kSlots; ++i) {
      if (!g_times.pending[i]) continue;
      GLuint64 ns = 0;
      glGetQueryObjectui64v(g_times.current->queries[i].name(), GL_QUERY_RESULT, &ns);  // waits for the GPU
      g_times.sums[i] += static_cast<double>(ns) / 1e6;
      g_times.pending[i] = false;
    }
  }
  // Another context may be current at the next frame; it looks its set up again.
  g_times.current = nullptr;
  if (++g_times.framesSinceReport < kReportEvery) return;
  g_times.framesSinceReport = 0;
  // One write for the whole line, so that lines of other threads do not cut into it.
  char line[256];
  int used = std::snprintf(line, sizeof line, "passes ms:");
  for (int i = 0; i < kSlots && used > 0 && used < static_cast<int>(sizeof line); ++i)
    used += std::snprintf(line + used, sizeof line - static_cast<size_t>(used), " %s %.3f", kFrameStageNames[i],
                          g_times.sums[i] / kReportEvery);
  std::fprintf(stderr, "%s\n", line);
  for (double& sum : g_times.sums) sum = 0.0;
}

void PassTimerAbandonFrame() {
  if (!g_times.enabled) return;
  EndActive();
  for (bool& p : g_times.pending) p = false;
  g_times.current = nullptr;
}

void EnablePassTimingForTesting(bool on) { g_times.enabled = on; }

}  // namespace zyk
