/*
 * Runs a whole render, from finding the plug-in to printing the summary. RunRender settles
 * everything that can fail early, in order: library, parameters, settings, source, GL context,
 * size and last the sink. Each frame then goes from source to texture, through the plug-in into a
 * framebuffer, and back as straight-alpha pixels to the sink. Cleanup rests on destruction order:
 * the instance goes before the GL context and library it needs, and the guard aborts an unfinished
 * sink before that sink is destroyed.
 */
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
#include "tools/render/Output.h"
#include "tools/render/Platform.h"
#include "tools/render/Progress.h"

namespace zrender {

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes a copy because it sorts. An even count averages the middle pair, so 4, 1, 3, 2 gives 2.5;
// an empty list gives 0.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// Every way out of a render before it finished removes what cannot stand alone.
class SinkGuard {
 public:
  explicit SinkGuard(FrameSink* sink) : sink_(sink) {}
  ~SinkGuard() {
    if (sink_) sink_->Abort();
  }
  SinkGuard(const SinkGuard&) = delete;
  SinkGuard& operator=(const SinkGuard&) = delete;
  // To be called only once Finish has succeeded; until then, leaving the scope aborts the output.
  void Release() { sink_ = nullptr; }

 private:
  FrameSink* sink_;
};

// Owns the instance so every way out de-instantiates it with the context current.
class Instance {
 public:
  // Keeps a reference to the library, which must therefore outlive this object. A null id is held
  // but never de-instantiated.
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
  // Listing ends here, before any input is opened or GL context created, so it needs neither.
  if (o.listParams) {
    out << DescribeParameterList(params);
    return kExitOk;
  }
  std::vector<ResolvedSetting> settings;
  // Settings are checked against the parameters the plug-in reported, so a mistake in them ends as
  // a usage error before the input is opened.
  if (!ResolveSettings(params, o.settings, &settings, &error)) {
    err << "zyki-render: " << error << '\n';
    return kExitUsage;
  }
  SourceShape shape;
  std::unique_ptr<FrameSource> source = MakeFrameSource(o, &shape, &error);
  if (!source) {
    err << "zyki-render: " << error << '\n';
    return kExitFailure;
  }
  const int width = shape.width, height = shape.height;
  const double fps = shape.fps;

  std::unique_ptr<zhost::GlContext> gl = zhost::GlContext::Create(&error);
  if (!gl) {
    err << "zyki-render: no OpenGL context: " << error << '\n';
    return kExitFailure;
  }
  GLint maxTexture = 0, maxRenderbuffer = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
  // Input is a texture and output a framebuffer, so the smaller limit counts. If the renderbuffer
  // query gives nothing, the texture limit stands alone.
  const GLint glLimit = std::min(maxTexture, maxRenderbuffer > 0 ? maxRenderbuffer : maxTexture);
  if (width > glLimit || height > glLimit) {
    err << "zyki-render: size " << width << "x" << height << " is beyond this GL's limit of " << glLimit
        << " pixels on a side\n";
    return kExitUsage;
  }
  // Opened last, once everything that can refuse has agreed, so a refusal
  // leaves nothing on disk.
  std::unique_ptr<FrameSink> sink = MakeFrameSink(o, width, height, fps, &error);
  if (!sink) {
    err << "zyki-render: " << error << '\n';
    return kExitFailure;
  }
  // Declared after sink so that it is destroyed first, while the sink it aborts still exists.
  SinkGuard guard(sink.get());

  zhost::HostTexture input(width, height);
  zhost::HostFramebuffer target(width, height);
  // Created after the context and declared after it too, so de-instantiation happens while the
  // context still exists.
  Instance instance(*lib, lib->Instantiate(static_cast<uint32_t>(width), static_cast<uint32_t>(height)));
  if (!instance.id()) {
    err << "zyki-render: the plug-in failed to instantiate at " << width << "x" << height << '\n';
    return kExitFailure;
  }
  // Applied once, before the first frame; a refusal ends the render rather than producing frames
  // with other values.
  for (const ResolvedSetting& s : settings) {
    const FFResult r = s.isText ? lib->SetText(instance.id(), s.index, s.text.c_str())
                                : lib->SetFloat(instance.id(), s.index, s.value);
    if (r != FF_SUCCESS) {
      err << "zyki-render: the plug-in refused " << s.description << '\n';
      return kExitFailure;
    }
  }

  if (!o.quiet) {
    out << "zyki-render: " << source->Describe() << ", " << width << "x" << height << ", "
        << (source->CountIsEstimate() ? "about " : "") << shape.frames << " frames at " << fps << " fps, "
        << gl->Describe() << '\n';
    for (const ResolvedSetting& s : settings) out << "  " << s.description << '\n';
    if (!shape.note.empty()) out << "  " << shape.note << '\n';
  }

  Progress progress(out, o.quiet ? Progress::Style::kQuiet
                                 : (StdoutIsTerminal() ? Progress::Style::kBar : Progress::Style::kLines),
                    shape.frames);
  // Closes the progress line before printing, so the message starts on a line of its own.
  // Returning its code leaves RunRender, and the guard then aborts the sink.
  auto fail = [&](const std::string& why, int code = kExitFailure) {
    progress.Finish();
    err << "zyki-render: " << why << '\n';
    return code;
  };
  std::vector<double> pluginMs, frameMs;
  int stateProblems = 0;
  int frames = 0;
  const auto start = Clock::now();
  Image picture;
  for (int f = 0; f < shape.frames; ++f) {
    // Polled between frames, so a frame already under way is completed first.
    if (InterruptRequested()) return fail("interrupted; partial output removed", kExitInterrupted);
    const auto frameStart = Clock::now();
    // Time comes from the frame number, not from a clock, so slow rendering does not alter the
    // animation.
    const double seconds = FrameTime(f, fps);
    const FrameSource::Result got = source->Frame(f, seconds, &picture, &error);
    if (got == FrameSource::Result::kFailed) return fail("frame " + std::to_string(f) + ": " + error);
    if (got == FrameSource::Result::kEnd) {
      // An end before the first frame is an error, as there is nothing to keep.
      if (f == 0) return fail("cannot read input: " + (error.empty() ? o.input + " gave no frames" : error));
      // A damaged or cut tail: keep what decoded, and say so.
      if (error.empty() && !o.framesGiven && shape.lengthKnown && f < shape.frames * 9 / 10)
        error = o.input + " ended after " + std::to_string(f) + " of about " + std::to_string(shape.frames) +
                " frames (truncated?)";
      // An early end counts as truncation only for a known length and no requested frame count,
      // below nine tenths of it: of 100 frames, stopping at 89 warns and stopping at 90 does not.
      // The frames so far are still finished normally.
      if (!error.empty()) {
        progress.Finish();
        err << "zyki-render: warning: " << error << '\n';
      }
      break;
    }
    FlipRows(&picture);  // GL rows run bottom-up
    input.Upload(picture.rgba.data(), width, height);
    // Starts each frame from transparent black, so nothing of the previous one shows through.
    target.Clear(0, 0, 0, 0);
    // Records the GL state handed to the plug-in; CheckHostState compares against it after the
    // call.
    const zhost::HostGlState host = zhost::PrepareHostState(target.fbo(), 0, 0, width, height);
    lib->SetTime(instance.id(), seconds);
    lib->SetBeat(instance.id(), static_cast<float>(o.bpm), static_cast<float>(BarPhase(seconds, o.bpm)));
    // Waits for the upload and clear so that their cost is not counted as the plug-in's.
    glFinish();
    const auto processStart = Clock::now();
    const FFResult result = lib->Process(instance.id(), input.name(), static_cast<uint32_t>(width),
                                         static_cast<uint32_t>(height), static_cast<uint32_t>(width),
                                         static_cast<uint32_t>(height), target.fbo());
    // GL calls may return before the work is done; without this wait the time would cover little
    // more than issuing the commands.
    glFinish();
    pluginMs.push_back(Ms(Clock::now() - processStart));
    if (result != FF_SUCCESS) return fail("frame " + std::to_string(f) + ": the plug-in failed to process the frame");
    const std::string state = zhost::CheckHostState(host);
    if (!state.empty()) {
      // Changed state is reported and counted but does not stop the render.
      ++stateProblems;
      progress.Finish();
      err << "zyki-render: frame " << f << ": host GL state changed by the plug-in: " << state << '\n';
    }
    Image result8;
    result8.width = width;
    result8.height = height;
    result8.rgba = target.Read();
    FlipRows(&result8);
    // The plug-in's output is taken as premultiplied, while the sink expects straight alpha.
    Unpremultiply(&result8);
    if (!sink->Write(f, result8, &error)) return fail(error);
    frames = f + 1;
    frameMs.push_back(Ms(Clock::now() - frameStart));
    progress.FrameDone(frames);
  }
  // Comes before Release, so a failure to complete the output still leads to Abort.
  if (!sink->Finish(&error)) return fail(error);
  guard.Release();
  progress.Finish();
  const double seconds = Ms(Clock::now() - start) / 1000.0;

  std::ostringstream summary;
  summary << std::fixed << std::setprecision(2);
  // The median keeps a few slow frames, such as a first one that does setup, from distorting the
  // figure. The total in seconds also includes finishing the output.
  summary << "zyki-render: " << frames << " frames " << width << "x" << height << " in " << seconds << " s; plug-in "
          << Median(pluginMs) << " ms/frame (median), whole frame " << Median(frameMs) << " ms/frame; written "
          << sink->Describe(frames);
  if (stateProblems) summary << "; host GL state changed in " << stateProblems << " frames";
  out << summary.str() << '\n';
  return kExitOk;
}

}  // namespace zrender
