// zyki-bench: milliseconds per frame of the plug-in at several output sizes,
// each next to the time of a plain textured copy of that size in the same
// context (the floor), on the deterministic host clock.
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "benchmarks/CopyFloor.h"
#include "benchmarks/KnobSweep.h"
#ifndef _WIN32
#include "tests/support/SlowDriver.h"
#endif
#include "host/GlContext.h"
#include "pipeline/FrameStages.h"
#include "platform/Stopwatch.h"
#include "host/GlStateCheck.h"
#include "host/HostFramebuffer.h"
#include "host/PluginHost.h"
#include "tools/render/Args.h"
#include "tools/render/Platform.h"
#include "tools/render/RenderLoop.h"
#include "tools/render/Scene.h"

namespace {

struct BenchOptions {
  std::string plugin;
  std::vector<std::pair<int, int>> sizes = {{1280, 720}, {1920, 1080}, {3840, 2160}, {7680, 4320}};
  int frames = 5;
  int warmup = 3;
  std::vector<zrender::Setting> settings;
  bool cpuClock = false;
  bool figure = false;  // --scene figure: the keyed figure walking on transparency
  bool materials = false;  // --materials: the ten debris materials' table
  bool warmupGiven = false;
  bool knobSweep = false;
  bool sizesGiven = false;
  int turnEvery = 12;
  double bpm = 120;
  int slowDriver = -1;  // --slow-driver N: "not yet" answers per shader and program
};

// Wall time by default; with --cpu-clock the process's CPU time (every thread,
// the software renderer's included), which a busy machine disturbs far less.
bool g_cpuClock = false;
// The tempo sent with every frame's bar phase (--bpm), so that Sync on Beat can be timed at a tempo.
double g_bpm = 120;

const char* kUsage =
    "usage: zyki-bench [--plugin PATH] [--sizes WxH,WxH,...] [--frames N] [--warmup N] [--cpu-clock]\n"
    "                  [--scene fullframe|figure] [--materials] [--bpm B]\n"
    "                  [--set NAME=VALUE]... [--knob-sweep [--turn-every N] [--slow-driver N]]\n"
    "Prints the plug-in's median milliseconds per frame at each size (default parameters unless --set),\n"
    "next to the median time of a plain textured copy of the same size, and their ratio. With the\n"
    "benchmark build of the plug-in (Zyki_Tessaglide_bench, preferred when no --plugin is given) it also\n"
    "prints the median milliseconds of each stage, timed with glFinish at the stage boundaries.\n"
    "Defaults: sizes 1280x720,1920x1080,3840x2160,7680x4320; 3 warm-up and 5 timed frames per size.\n"
    "Every frame sends the host time (30 frames a second) and the beat: tempo --bpm (default 120), bar\n"
    "phase from the time, four beats to the bar.\n"
    "--materials: one table of the debris frame for each of the ten materials next to the same frame\n"
    "without debris: the walking figure, Scope Person, Debris 1, 30 warm-up frames (unless --warmup),\n"
    "at the first size given (default 1920x1080); --set values apply to every row.\n"
    "--knob-sweep: on the walking figure (Scope Person, Debris 1), turns Studio 3D, Inertia, Volume 3D,\n"
    "Motion Mode, Render Scale and Material one at a time every N frames (default 12) and prints, per\n"
    "turn, the worst of its frames up to the next turn against the steady median, and the instance's\n"
    "first frame. Sizes default to 1920x1080,640x360. --slow-driver N (Linux): the driver answers\n"
    "\"not yet\" N times to each completion question about a shader or program, the way a GPU driver\n"
    "that builds in the background does.\n";

bool Parse(int argc, char** argv, BenchOptions* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string* v) {
      if (i + 1 >= argc) {
        *error = a + " needs a value";
        return false;
      }
      *v = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      std::exit(0);
    } else if (a == "--scene") {
      if (!value(&v)) return false;
      if (v != "figure" && v != "fullframe") {
        *error = "unknown --scene '" + v + "' (figure or fullframe)";
        return false;
      }
      o->figure = v == "figure";
    } else if (a == "--materials") {
      o->materials = true;
    } else if (a == "--knob-sweep") {
      o->knobSweep = true;
    } else if (a == "--turn-every") {
      if (!value(&v)) return false;
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      if (*end != '\0' || v.empty() || n < 4 || n > 1000) {
        *error = "bad --turn-every '" + v + "' (4 to 1000)";
        return false;
      }
      o->turnEvery = static_cast<int>(n);
    } else if (a == "--slow-driver") {
      if (!value(&v)) return false;
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      if (*end != '\0' || v.empty() || n < 0 || n > 1000) {
        *error = "bad --slow-driver '" + v + "' (0 to 1000)";
        return false;
      }
      o->slowDriver = static_cast<int>(n);
    } else if (a == "--cpu-clock") {
      o->cpuClock = true;
    } else if (a == "--plugin") {
      if (!value(&o->plugin)) return false;
    } else if (a == "--sizes") {
      if (!value(&v)) return false;
      o->sizesGiven = true;
      o->sizes.clear();
      std::stringstream list(v);
      std::string item;
      while (std::getline(list, item, ',')) {
        int w = 0, h = 0;
        if (!zrender::ParseSize(item, &w, &h, error)) return false;
        o->sizes.push_back({w, h});
      }
      if (o->sizes.empty()) {
        *error = "--sizes needs at least one WxH";
        return false;
      }
    } else if (a == "--frames" || a == "--warmup") {
      if (!value(&v)) return false;
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      const long lo = a == "--frames" ? 1 : 0;
      if (*end != '\0' || v.empty() || n < lo || n > 1000) {
        *error = "bad " + a + " '" + v + "'";
        return false;
      }
      (a == "--frames" ? o->frames : o->warmup) = static_cast<int>(n);
      if (a == "--warmup") o->warmupGiven = true;
    } else if (a == "--bpm") {
      if (!value(&v)) return false;
      char* end = nullptr;
      const double bpm = std::strtod(v.c_str(), &end);
      if (*end != '\0' || v.empty() || !(bpm > 0 && bpm <= 999)) {
        *error = "bad --bpm '" + v + "' (above 0 and up to 999)";
        return false;
      }
      o->bpm = bpm;
    } else if (a == "--set") {
      if (!value(&v)) return false;
      const size_t eq = v.find('=');
      if (eq == std::string::npos || eq == 0) {
        *error = "bad --set '" + v + "': expected NAME=VALUE";
        return false;
      }
      o->settings.push_back({v.substr(0, eq), v.substr(eq + 1)});
    } else {
      *error = "unknown option '" + a + "' (see --help)";
      return false;
    }
  }
  return true;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

double TimeMs(const std::function<void()>& work) {
  glFinish();
  const double t0 = zyk::platform::NowMs(g_cpuClock);
  work();
  glFinish();
  return zyk::platform::NowMs(g_cpuClock) - t0;
}

// Consecutive frames of the scene, made at no more than 1080p and scaled up: big
// enough to move, cheap enough to make at 8K. Two of the full-frame scene; eight
// of the walking figure, so that what breaks off it keeps being born.
std::vector<zrender::Image> Inputs(int w, int h, bool figure) {
  const int sh = std::min(h, 1080);
  const int sw = std::max(1, static_cast<int>(static_cast<long long>(w) * sh / h));
  std::vector<zrender::Image> frames;
  const int count = figure ? 8 : 2;
  for (int i = 0; i < count; ++i) {
    const double t = 1.0 + i / 30.0;
    const auto kind = figure ? zrender::SceneKind::kFigure : zrender::SceneKind::kFullFrame;
    zrender::Image img = zrender::Resample(zrender::RenderScene(kind, sw, sh, t), w, h);
    zrender::FlipRows(&img);
    frames.push_back(std::move(img));
  }
  return frames;
}

// With ZYKI_GL_MARKERS set, each timed frame's host call sits between two
// markers in the GL stream, for scripts/gl-census.sh to count what lies
// between them in an apitrace recording.
bool GlMarkers() {
  static const bool on = std::getenv("ZYKI_GL_MARKERS") != nullptr;
  return on;
}

void GlMarker(const char* text) {
  if (GlMarkers() && glDebugMessageInsert)
    glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 0, GL_DEBUG_SEVERITY_NOTIFICATION, -1,
                         text);
}

using TakeTimes = void (*)(double*);

struct Measured {
  bool ok = false;
  double plugin = 0, copy = 0;  // medians, ms
  double stages[zyk::kFrameStageCount] = {};
};

// Settings by name and value, as --set gives them.
bool Resolve(const zhost::PluginLibrary& lib, const std::vector<zrender::Setting>& wanted,
             std::vector<zrender::ResolvedSetting>* out, std::string* error) {
  return zrender::ResolveSettings(lib.DescribeParameters(), wanted, out, error);
}

// One instance at w x h with the settings, fed the inputs in turn: the medians
// of the timed frames after the warm-up ones.
Measured Measure(zhost::PluginLibrary& lib, zbench::CopyFloor& floor,
                 const std::vector<zrender::ResolvedSetting>& settings, const std::vector<zrender::Image>& inputs,
                 int w, int h, int warmup, int frames, TakeTimes takeTimes) {
  Measured out;
  zhost::HostTexture input(w, h);
  zhost::HostFramebuffer target(w, h);
  const FFInstanceID inst = lib.Instantiate(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  if (!inst) {
    std::fprintf(stderr, "zyki-bench: the plug-in failed to instantiate at %dx%d\n", w, h);
    return out;
  }
  for (const auto& s : settings) {
    if (s.isText)
      lib.SetText(inst, s.index, s.text.c_str());
    else
      lib.SetFloat(inst, s.index, s.value);
  }
  std::vector<double> plugin, copy;
  std::vector<double> stages[zyk::kFrameStageCount];
  double discard[zyk::kFrameStageCount];
  if (takeTimes) takeTimes(discard);
  bool ok = true;
  for (int f = 0; f < warmup + frames && ok; ++f) {
    const zrender::Image& frame = inputs[static_cast<size_t>(f) % inputs.size()];
    input.Upload(frame.rgba.data(), w, h);
    const double seconds = zrender::FrameTime(f, 30);
    const zhost::HostGlState host = zhost::PrepareHostState(target.fbo(), 0, 0, w, h);
    lib.SetTime(inst, seconds);
    lib.SetBeat(inst, static_cast<float>(g_bpm), static_cast<float>(zrender::BarPhase(seconds, g_bpm)));
    FFResult result = FF_SUCCESS;
    const bool steady = f >= warmup;
    const double ms = TimeMs([&] {
      if (steady) GlMarker("zyki steady frame begins");
      result = lib.Process(inst, input.name(), static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                           static_cast<uint32_t>(w), static_cast<uint32_t>(h), target.fbo());
      if (steady) GlMarker("zyki steady frame ends");
    });
    const std::string state = zhost::CheckHostState(host);
    if (result != FF_SUCCESS || !state.empty()) {
      std::fprintf(stderr, "zyki-bench: %dx%d frame %d: %s\n", w, h, f,
                   result != FF_SUCCESS ? "the plug-in failed the frame" : ("host GL state changed: " + state).c_str());
      ok = result == FF_SUCCESS;
    }
    const double floorMs = TimeMs([&] { floor.Draw(input.name(), target.fbo(), w, h); });
    double stageMs[zyk::kFrameStageCount] = {};
    if (takeTimes) takeTimes(stageMs);
    if (f >= warmup) {
      plugin.push_back(ms);
      copy.push_back(floorMs);
      for (int i = 0; i < zyk::kFrameStageCount; ++i) stages[i].push_back(stageMs[i]);
    }
  }
  lib.Deinstantiate(inst);
  if (!ok || plugin.empty()) return out;
  out.ok = true;
  out.plugin = Median(plugin);
  out.copy = Median(copy);
  for (int i = 0; i < zyk::kFrameStageCount; ++i) out.stages[i] = Median(stages[i]);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  BenchOptions o;
  std::string error;
  if (!Parse(argc, argv, &o, &error)) {
    std::cerr << "zyki-bench: " << error << '\n';
    return 2;
  }
  std::string pluginPath = o.plugin.empty() ? zrender::FindDefaultPlugin() : o.plugin;
  // The benchmark build of the same plug-in, when built beside it, also reports per-stage times.
  if (o.plugin.empty() && !pluginPath.empty()) {
    const size_t dot = pluginPath.rfind('.');
    const std::string bench = pluginPath.substr(0, dot) + "_bench" + (dot == std::string::npos ? "" : pluginPath.substr(dot));
    if (zrender::PathExists(bench)) pluginPath = bench;
  }
  if (pluginPath.empty() || !zrender::PathExists(pluginPath)) {
    std::cerr << "zyki-bench: plug-in not found" << (pluginPath.empty() ? "" : ": " + pluginPath)
              << "; pass --plugin PATH\n";
    return 1;
  }
  g_cpuClock = o.cpuClock;
  g_bpm = o.bpm;
  zrender::SetEnvironment("FX_DEMO_CLOCK", "1");
  auto lib = zhost::PluginLibrary::Load(pluginPath, &error);
  if (!lib) {
    std::cerr << "zyki-bench: " << error << '\n';
    return 1;
  }
  std::vector<zrender::ResolvedSetting> settings;
  if (!zrender::ResolveSettings(lib->DescribeParameters(), o.settings, &settings, &error)) {
    std::cerr << "zyki-bench: " << error << '\n';
    return 2;
  }
  auto gl = zhost::GlContext::Create(&error);
  if (!gl) {
    std::cerr << "zyki-bench: no OpenGL context: " << error << '\n';
    return 1;
  }
  if (o.knobSweep) {
    std::printf("zyki-bench: %s\n", gl->Describe().c_str());
#ifndef _WIN32
    std::unique_ptr<ztest::SlowDriver> slowDriver;
    if (o.slowDriver >= 0) {
      ztest::LoadPluginEntryPoints(*lib);
      slowDriver = std::make_unique<ztest::SlowDriver>(o.slowDriver);
      std::printf("slow driver: \"not yet\" %d times per shader and program\n", o.slowDriver);
    }
#endif
    std::printf("plug-in %s; %s\n", pluginPath.c_str(), o.cpuClock ? "process CPU time" : "wall time");
    if (!o.sizesGiven) o.sizes = {{1920, 1080}, {640, 360}};
    int failed = 0;
    for (const auto& size : o.sizes) {
      const int w = size.first, h = size.second;
      const std::vector<zrender::Image> inputs = Inputs(w, h, true);
      zhost::HostTexture input(w, h);
      zhost::HostFramebuffer target(w, h);
      zbench::SweepOptions sweep;
      sweep.turnEvery = o.turnEvery;
      const bool ok = zbench::RunKnobSweep(*lib, w, h, sweep, [&](FFInstanceID inst, int f) {
        input.Upload(inputs[static_cast<size_t>(f) % inputs.size()].rgba.data(), w, h);
        const double seconds = zrender::FrameTime(f, 30);
        const zhost::HostGlState host = zhost::PrepareHostState(target.fbo(), 0, 0, w, h);
        lib->SetTime(inst, seconds);
        lib->SetBeat(inst, static_cast<float>(g_bpm), static_cast<float>(zrender::BarPhase(seconds, g_bpm)));
        FFResult result = FF_SUCCESS;
        const double ms = TimeMs([&] {
          result = lib->Process(inst, input.name(), static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                                static_cast<uint32_t>(w), static_cast<uint32_t>(h), target.fbo());
        });
        const std::string state = zhost::CheckHostState(host);
        if (result != FF_SUCCESS || !state.empty()) {
          std::fprintf(stderr, "zyki-bench: %dx%d frame %d: %s\n", w, h, f,
                       result != FF_SUCCESS ? "the plug-in failed the frame" : ("host GL state changed: " + state).c_str());
          return -1.0;
        }
        return ms;
      });
      if (!ok) ++failed;
    }
    return failed ? 1 : 0;
  }
  zbench::CopyFloor floor;
  if (!floor.Init(&error)) {
    std::cerr << "zyki-bench: " << error << '\n';
    return 1;
  }
  std::printf("zyki-bench: %s\n", gl->Describe().c_str());
  std::printf("plug-in %s, %s; median of %d frames after %d warm-up frames\n", pluginPath.c_str(),
              settings.empty() ? "default parameters" : "parameters as set", o.frames, o.warmup);
  for (const auto& s : settings) std::printf("  %s\n", s.description.c_str());
  const auto takeTimes = reinterpret_cast<TakeTimes>(lib->Symbol("ZykiBenchTakePassTimes"));
  using UseCpuClock = void (*)(int);
  if (const auto useCpu = reinterpret_cast<UseCpuClock>(lib->Symbol("ZykiBenchUseCpuClock"))) useCpu(o.cpuClock);
  int failures = 0;
  if (o.materials) {
    const int w = o.sizesGiven ? o.sizes.front().first : 1920, h = o.sizesGiven ? o.sizes.front().second : 1080;
    const int warmup = o.warmupGiven ? o.warmup : 30;
    const std::vector<zrender::Image> inputs = Inputs(w, h, true);
    std::vector<zrender::ResolvedSetting> base;
    if (!Resolve(*lib, {{"Scope", "Person"}, {"Debris", "1"}}, &base, &error)) {
      std::cerr << "zyki-bench: " << error << '\n';
      return 2;
    }
    base.insert(base.end(), settings.begin(), settings.end());
    std::printf("%dx%d, walking figure, Scope Person, Debris 1, %d warm-up frames\n", w, h, warmup);
    std::printf("%-11s %12s %8s", "material", "frame ms", "x none");
    if (takeTimes)
      for (const char* stage : zyk::kFrameStageNames) std::printf(" %8s", stage);
    std::printf("\n");
    static const char* const kMaterials[11] = {"None",  "Fragment", "Solid",  "Leaf Paper", "Water",  "Viscous",
                                               "Gas Fire", "Light", "Sparks", "Sand Dust",  "Digital"};
    double none = 0;
    for (const char* material : kMaterials) {
      std::vector<zrender::ResolvedSetting> row;
      if (!Resolve(*lib, {{"Material", material}}, &row, &error)) {
        std::cerr << "zyki-bench: " << error << '\n';
        return 2;
      }
      row.insert(row.begin(), base.begin(), base.end());
      const Measured m = Measure(*lib, floor, row, inputs, w, h, warmup, o.frames, takeTimes);
      if (!m.ok) {
        ++failures;
        continue;
      }
      if (material == kMaterials[0]) none = m.plugin;
      std::printf("%-11s %12.2f %7.2fx", material, m.plugin, none > 0 ? m.plugin / none : 0.0);
      if (takeTimes)
        for (double stage : m.stages) std::printf(" %8.2f", stage);
      std::printf("\n");
      std::fflush(stdout);
    }
    return failures ? 1 : 0;
  }
  std::printf("%-11s %12s %12s %8s", "size", "plug-in ms", "copy ms", "ratio");
  if (takeTimes)
    for (const char* stage : zyk::kFrameStageNames) std::printf(" %8s", stage);
  std::printf("\n");
  std::fflush(stdout);

  for (const auto& size : o.sizes) {
    const int w = size.first, h = size.second;
    const Measured m = Measure(*lib, floor, settings, Inputs(w, h, o.figure), w, h, o.warmup, o.frames, takeTimes);
    if (!m.ok) {
      ++failures;
      continue;
    }
    char label[32];
    std::snprintf(label, sizeof label, "%dx%d", w, h);
    std::printf("%-11s %12.2f %12.2f %7.1fx", label, m.plugin, m.copy, m.copy > 0 ? m.plugin / m.copy : 0.0);
    if (takeTimes)
      for (double stage : m.stages) std::printf(" %8.2f", stage);
    std::printf("\n");
    std::fflush(stdout);
  }
  return failures ? 1 : 0;
}
