#include "tools/render/RenderLoop.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <vector>

#include "host/GlContext.h"
#include "host/GlStateCheck.h"
#include "host/HostFramebuffer.h"
#include "host/PluginHost.h"
#include "tools/render/FrameSource.h"
#include "tools/render/Platform.h"
#include "tools/render/Png.h"

namespace zrender {

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

std::string FramePath(const Options& o, int frame) {
  char number[16];
  std::snprintf(number, sizeof number, "%05d", frame);
  std::string dir = o.outDir;
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  return dir + o.prefix + number + ".png";
}

// Owns the instance so every way out de-instantiates it with the context current.
class Instance {
 public:
  Instance(const zhost::PluginLibrary& lib, FFInstanceID id) : lib_(lib), id_(id) {}
  ~Instance() {
    if (id_) lib_.Deinstantiate(id_);
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  FFInstanceID id() const { return id_; }

 private:
  const zhost::PluginLibrary& lib_;
  FFInstanceID id_;
};

}  // namespace

double BarPhase(double seconds, double bpm) {
  const double bars = seconds * bpm / 60.0 / 4.0;
  return bars - std::floor(bars);
}

int RunRender(const Options& o, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::string pluginPath = o.plugin.empty() ? FindDefaultPlugin() : o.plugin;
  if (pluginPath.empty()) {
    err << "zyki-render: cannot find " << PluginFileName() << " next to zyki-render or in build/; pass --plugin PATH\n";
    return kExitFailure;
  }
  if (!PathExists(pluginPath)) {
    err << "zyki-render: plug-in not found: " << pluginPath << '\n';
    return kExitFailure;
  }
  // The plug-in reads this once, at its first frame; set before it loads so the
  // animation follows the host time sent below and renders are repeatable.
  SetEnvironment("FX_DEMO_CLOCK", "1");
  std::unique_ptr<zhost::PluginLibrary> lib = zhost::PluginLibrary::Load(pluginPath, &error);
  if (!lib) {
    err << "zyki-render: " << error << '\n';
    return kExitFailure;
  }
  const std::vector<zhost::ParamInfo> params = lib->DescribeParameters();
  if (params.empty()) {
    err << "zyki-render: " << pluginPath << " reports no parameters\n";
    return kExitFailure;
  }
  if (o.listParams) {
    out << DescribeParameterList(params);
    return kExitOk;
  }
  std::vector<ResolvedSetting> settings;
  if (!ResolveSettings(params, o.settings, &settings, &error)) {
    err << "zyki-render: " << error << '\n';
    return kExitUsage;
  }
  int width = 0, height = 0, frames = 0;
  std::unique_ptr<FrameSource> source = MakeFrameSource(o, &width, &height, &frames, &error);
  if (!source) {
    err << "zyki-render: " << error << '\n';
    return kExitFailure;
  }
  if (!MakeDirectories(o.outDir, &error)) {
    err << "zyki-render: " << error << '\n';
    return kExitFailure;
  }

  std::unique_ptr<zhost::GlContext> gl = zhost::GlContext::Create(&error);
  if (!gl) {
    err << "zyki-render: no OpenGL context: " << error << '\n';
    return kExitFailure;
  }
  GLint maxTexture = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  if (width > maxTexture || height > maxTexture) {
    err << "zyki-render: size " << width << "x" << height << " exceeds this GL's texture limit " << maxTexture << '\n';
    return kExitFailure;
  }
  zhost::HostTexture input(width, height);
  zhost::HostFramebuffer target(width, height);
  Instance instance(*lib, lib->Instantiate(static_cast<uint32_t>(width), static_cast<uint32_t>(height)));
  if (!instance.id()) {
    err << "zyki-render: the plug-in failed to instantiate at " << width << "x" << height << '\n';
    return kExitFailure;
  }
  for (const ResolvedSetting& s : settings) {
    const FFResult r = s.isText ? lib->SetText(instance.id(), s.index, s.text.c_str())
                                : lib->SetFloat(instance.id(), s.index, s.value);
    if (r != FF_SUCCESS) {
      err << "zyki-render: the plug-in refused " << s.description << '\n';
      return kExitFailure;
    }
  }

  if (!o.quiet) {
    out << "zyki-render: " << source->Describe() << ", " << width << "x" << height << ", " << frames << " frames at "
        << o.fps << " fps, " << gl->Describe() << '\n';
    for (const ResolvedSetting& s : settings) out << "  " << s.description << '\n';
  }

  const bool live = !o.quiet && StdoutIsTerminal();
  std::vector<double> pluginMs, frameMs;
  int stateProblems = 0;
  const auto start = Clock::now();
  Image picture;
  for (int f = 0; f < frames; ++f) {
    const auto frameStart = Clock::now();
    const double seconds = FrameTime(f, o.fps);
    if (!source->Frame(f, seconds, &picture, &error)) {
      err << "\nzyki-render: frame " << f << ": " << error << '\n';
      return kExitFailure;
    }
    FlipRows(&picture);  // GL rows run bottom-up
    input.Upload(picture.rgba.data(), width, height);
    target.Clear(0, 0, 0, 0);
    const zhost::HostGlState host = zhost::PrepareHostState(target.fbo(), 0, 0, width, height);
    lib->SetTime(instance.id(), seconds);
    lib->SetBeat(instance.id(), static_cast<float>(o.bpm), static_cast<float>(BarPhase(seconds, o.bpm)));
    glFinish();
    const auto processStart = Clock::now();
    const FFResult result = lib->Process(instance.id(), input.name(), static_cast<uint32_t>(width),
                                         static_cast<uint32_t>(height), static_cast<uint32_t>(width),
                                         static_cast<uint32_t>(height), target.fbo());
    glFinish();
    pluginMs.push_back(Ms(Clock::now() - processStart));
    if (result != FF_SUCCESS) {
      err << "\nzyki-render: frame " << f << ": the plug-in failed to process the frame\n";
      return kExitFailure;
    }
    const std::string state = zhost::CheckHostState(host);
    if (!state.empty()) {
      ++stateProblems;
      err << "\nzyki-render: frame " << f << ": host GL state changed by the plug-in: " << state << '\n';
    }
    Image result8;
    result8.width = width;
    result8.height = height;
    result8.rgba = target.Read();
    FlipRows(&result8);
    Unpremultiply(&result8);
    const std::string path = FramePath(o, f);
    if (!WritePng(path, result8, &error)) {
      err << "\nzyki-render: " << error << '\n';
      return kExitFailure;
    }
    frameMs.push_back(Ms(Clock::now() - frameStart));
    if (live) {
      out << "\rframe " << (f + 1) << "/" << frames << "  plug-in " << std::fixed << std::setprecision(1)
          << pluginMs.back() << " ms  total " << frameMs.back() << " ms   " << std::flush;
      out.unsetf(std::ios::floatfield);
    } else if (!o.quiet && (f % 10 == 9 || f + 1 == frames)) {
      out << "frame " << (f + 1) << "/" << frames << '\n';
    }
  }
  const double seconds = Ms(Clock::now() - start) / 1000.0;
  if (live) out << '\n';

  std::ostringstream summary;
  summary << std::fixed << std::setprecision(2);
  summary << "zyki-render: " << frames << " frames " << width << "x" << height << " in " << seconds << " s; plug-in "
          << Median(pluginMs) << " ms/frame (median), whole frame " << Median(frameMs) << " ms/frame; written "
          << FramePath(o, 0);
  if (frames > 1) summary << " .. " << FramePath(o, frames - 1);
  if (stateProblems) summary << "; host GL state changed in " << stateProblems << " frames";
  out << summary.str() << '\n';
  return kExitOk;
}

}  // namespace zrender
