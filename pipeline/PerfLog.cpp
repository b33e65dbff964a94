#include "pipeline/PerfLog.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ffgl/PluginInfo.h"
#include "platform/PerfFiles.h"

namespace zyk {

namespace {

constexpr double kCheckEvery = 3.0;
constexpr double kWindow = 5.0;

double SteadySeconds() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<double>(ns.count()) / 1e9;
}

double (*g_clock)() = &SteadySeconds;

// Shared by every instance of the process; one render thread, no locks.
struct PerfGlobals {
  bool on = false;
  std::string folder;
  double nextCheck = 0.0;
  std::vector<std::string> candidates;
  std::vector<std::string> markers;  // candidate + "perf_on", made once: the check runs in frames
  bool documentsTried = false;
  std::string documents;
};

PerfGlobals g_perf;

const std::vector<std::string>& Candidates() {
  if (g_perf.candidates.empty()) {
    if (!g_perf.documentsTried) {
      g_perf.documents = platform::DocumentsFolder();
      g_perf.documentsTried = true;
    }
    g_perf.candidates = platform::PerfCandidateFolders(g_perf.documents);
    g_perf.markers.clear();
    for (const std::string& folder : g_perf.candidates) g_perf.markers.push_back(folder + "perf_on");
  }
  return g_perf.candidates;
}

void EvaluateGlobally() {
  g_perf.on = std::getenv("FX_PERF") != nullptr;
  g_perf.folder.clear();
  const auto& candidates = Candidates();
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (platform::PathExists(g_perf.markers[i])) {
      g_perf.on = true;
      g_perf.folder = candidates[i];
      break;
    }
  }
  if (g_perf.on && g_perf.folder.empty() && !candidates.empty()) g_perf.folder = candidates.front();
}

// The name the host shows for the plug-in (at most 16 characters).
std::string PluginName() {
  if (!g_CurrPluginInfo) return std::string();
  const char* name = reinterpret_cast<const char*>(g_CurrPluginInfo->GetPluginInfo()->PluginName);
  return std::string(name, std::find(name, name + 16, '\0'));
}

}  // namespace

void PerfLog::RestartWindow(double now) {
  windowStart_ = now;
  nextWrite_ = now + kWindow;
  frames_ = gpuSamples_ = 0;
  cpuSum_ = cpuMax_ = gpuSum_ = gpuMax_ = 0.0;
}

void PerfLog::FrameStart() {
  const double now = g_clock();
  if (now >= nextCheck_) {
    nextCheck_ = now + kCheckEvery;
    if (now >= g_perf.nextCheck || g_perf.nextCheck > now + 10.0) {
      g_perf.nextCheck = now + kCheckEvery;
      EvaluateGlobally();
    }
    folder_ = g_perf.folder;
    if (!g_perf.on) {
      active_ = false;
      return;
    }
    if (!active_) {
      RestartWindow(now);
      active_ = true;
    }
  } else if (!active_) {
    return;
  }
  frameStart_ = now;
  if (!queriesMade_) {
    for (ffglex::QueryObject& q : begin_) q = ffglex::MakeQuery();
    for (ffglex::QueryObject& q : end_) q = ffglex::MakeQuery();
    queriesMade_ = true;
    std::fill(pending_, pending_ + kPairs, false);
    current_ = 0;
  }
  PollStamps();
  if (!pending_[current_]) glQueryCounter(begin_[current_].name(), GL_TIMESTAMP);
}

void PerfLog::PollStamps() {
  for (int i = 0; i < kPairs; ++i) {
    if (!pending_[i]) continue;
    GLint available = 0;
    glGetQueryObjectiv(end_[i].name(), GL_QUERY_RESULT_AVAILABLE, &available);
    if (!available) continue;  // a slow driver: this sample waits for a later frame
    GLuint64 begin = 0, end = 0;
    glGetQueryObjectui64v(begin_[i].name(), GL_QUERY_RESULT, &begin);
    glGetQueryObjectui64v(end_[i].name(), GL_QUERY_RESULT, &end);
    pending_[i] = false;
    if (begin >= end) continue;
    const double ms = static_cast<double>(end - begin) / 1e6;
    gpuSum_ += ms;
    ++gpuSamples_;
    gpuMax_ = std::max(gpuMax_, ms);
  }
}

void PerfLog::FrameEnd(int32_t vw, int32_t vh, float renderScale) {
  if (!active_) return;
  const double now = g_clock();
  if (queriesMade_ && !pending_[current_]) {
    glQueryCounter(end_[current_].name(), GL_TIMESTAMP);
    pending_[current_] = true;
    current_ = (current_ + 1) % kPairs;
  }
  const double cpuMs = (now - frameStart_) * 1000.0;
  cpuSum_ += cpuMs;
  cpuMax_ = std::max(cpuMax_, cpuMs);
  ++frames_;
  if (now < nextWrite_) return;
  WriteLine(now, vw, vh, renderScale);
  RestartWindow(now);
}

void PerfLog::WriteLine(double now, int32_t vw, int32_t vh, float renderScale) {
  const double window = std::max(0.001, now - windowStart_);
  const double gpuAverage = gpuSamples_ > 0 ? gpuSum_ / gpuSamples_ : -1.0;
  char line[512];
  std::snprintf(line, sizeof line,
                "%s  %-16s  %5dx%-5d scale %3.0f%%  %5.1f fps  gpu %6.2f ms (max %6.2f)  cpu %5.2f ms (max %5.2f)\n",
                platform::LocalTimeText().c_str(), PluginName().c_str(), static_cast<int>(vw), static_cast<int>(vh),
                static_cast<double>(renderScale) * 100.0, frames_ / window, gpuAverage, gpuMax_,
                cpuSum_ / std::max(1, frames_), cpuMax_);
  // A folder that is missing or cannot be written loses the line; the frame goes on.
  if (!folder_.empty()) platform::AppendToFile(folder_ + "perf.log", line);
}

void PerfLog::Release() {
  for (ffglex::QueryObject& q : begin_) q.Reset();
  for (ffglex::QueryObject& q : end_) q.Reset();
  queriesMade_ = false;
  std::fill(pending_, pending_ + kPairs, false);
  current_ = 0;
}

void SetPerfClockForTesting(double (*clock)()) { g_clock = clock ? clock : &SteadySeconds; }

void ResetPerfLogForTesting() { g_perf = PerfGlobals(); }

}  // namespace zyk
