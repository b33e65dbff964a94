#include "benchmarks/KnobSweep.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "tools/render/Args.h"

namespace zbench {

namespace {

struct Turn {
  const char* label;
  std::vector<zrender::Setting> settings;
};

// Before the first turn: pieces need a subject to break from, and a full amount.
const std::vector<zrender::Setting> kStart = {{"Scope", "Person"}, {"Debris", "1"}};

const std::vector<Turn>& Turns() {
  static const std::vector<Turn> turns = {
      {"Studio 3D on", {{"Studio_3D", "1"}}},
      {"Inertia 1 -> 0", {{"Inertia", "0"}}},
      {"Volume 3D on", {{"Volume_3D", "1"}}},
      {"Motion Mode -> Motion", {{"Motion_Mode", "Motion"}}},
      {"Render Scale -> 50%", {{"Render_Scale", "50%"}}},
      {"Render Scale -> Auto", {{"Render_Scale", "Auto"}}},
      {"Material None -> Solid", {{"Material", "Solid"}}},
      {"Material -> Digital", {{"Material", "Digital"}}},
      {"Material -> Gas Fire", {{"Material", "Gas Fire"}}},
      {"Studio 3D off", {{"Studio_3D", "0"}}},
  };
  return turns;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

bool Apply(const zhost::PluginLibrary& lib, FFInstanceID inst, const std::vector<zrender::Setting>& settings) {
  std::vector<zrender::ResolvedSetting> resolved;
  std::string error;
  if (!zrender::ResolveSettings(lib.DescribeParameters(), settings, &resolved, &error)) {
    std::fprintf(stderr, "zyki-bench: %s\n", error.c_str());
    return false;
  }
  for (const auto& s : resolved) {
    if (s.isText)
      lib.SetText(inst, s.index, s.text.c_str());
    else
      lib.SetFloat(inst, s.index, s.value);
  }
  return true;
}

}  // namespace

bool RunKnobSweep(const zhost::PluginLibrary& lib, int w, int h, const SweepOptions& o, const TimedFrame& frame) {
  const FFInstanceID inst = lib.Instantiate(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  if (!inst) {
    std::fprintf(stderr, "zyki-bench: the plug-in failed to instantiate at %dx%d\n", w, h);
    return false;
  }
  bool ok = Apply(lib, inst, kStart);
  const std::vector<Turn>& turns = Turns();
  const int total = o.turnEvery * static_cast<int>(turns.size() + 1);
  std::vector<double> ms;
  for (int f = 0; f < total && ok; ++f) {
    if (f >= o.turnEvery && f % o.turnEvery == 0) ok = Apply(lib, inst, turns[f / o.turnEvery - 1].settings);
    const double t = ok ? frame(inst, f) : -1;
    ok = ok && t >= 0;
    ms.push_back(t);
  }
  lib.Deinstantiate(inst);
  if (!ok) return false;

  // Steady: every frame outside the first few of the instance and of each turn.
  std::vector<double> steady;
  for (int f = 0; f < total; ++f)
    if (f % o.turnEvery >= o.framesAfter) steady.push_back(ms[static_cast<size_t>(f)]);
  const double median = Median(steady);
  std::printf("knob sweep %dx%d: a turn every %d frames; steady median %.1f ms\n", w, h, o.turnEvery, median);
  std::printf("  %-26s %10s %9s %10s   %s\n", "turn", "worst ms", "x steady", "settled ms", "its frames ms");
  // Every frame up to the next turn counts: on a driver that builds in the
  // background a program's link and first draw come frames after the turn.
  // The frames listed show where the work falls: a compile, a link, or the
  // first draw (the software renderer generates machine code then).
  auto row = [&](const char* label, size_t at) {
    double worst = 0;
    std::string each;
    for (int i = 0; i < o.turnEvery; ++i) {
      const double t = ms[at + static_cast<size_t>(i)];
      worst = std::max(worst, t);
      char part[32];
      std::snprintf(part, sizeof part, "%s%.0f", i ? " / " : "", t);
      if (i < 6) each += part;
    }
    // What the same settings cost once everything they need is built.
    std::vector<double> settled(ms.begin() + static_cast<long>(at) + o.turnEvery - 4,
                                ms.begin() + static_cast<long>(at) + o.turnEvery);
    std::printf("  %-26s %10.1f %9.1f %10.1f   %s\n", label, worst, median > 0 ? worst / median : 0.0,
                Median(settled), each.c_str());
  };
  std::printf("  %-26s %10.1f %9.1f\n", "instance's first frame", ms[0], median > 0 ? ms[0] / median : 0.0);
  for (size_t k = 0; k < turns.size(); ++k) row(turns[k].label, (k + 1) * static_cast<size_t>(o.turnEvery));
  std::fflush(stdout);
  return true;
}

}  // namespace zbench
