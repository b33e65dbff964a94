// A host's side of frames in tests: an input texture, an output framebuffer
// (float formats for exact readback), one instance, and a GL state check
// after every processed frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ffgl/FFGLTypes.h"
#include "host/PluginHost.h"

namespace ztest {

// Premultiplied RGBA floats, rows bottom-up.
struct Picture {
  int width = 0, height = 0;
  std::vector<float> rgba;
  Picture() = default;
  Picture(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0.0f) {}
  float* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  const float* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  // Fills every pixel from f(x, y, out[4]).
  static Picture Make(int w, int h, const std::function<void(int, int, float*)>& f);
};

// An input texture the harness owns.
struct InputTexture {
  uint32_t name = 0;
  uint32_t width = 0, height = 0;      // the picture
  uint32_t hwWidth = 0, hwHeight = 0;  // the allocation
};

class FrameHarness {
 public:
  // Makes a viewport-sized output (RGBA32F unless told otherwise) and an instance.
  FrameHarness(int viewportWidth, int viewportHeight, uint32_t outputFormat = 0x8814 /* GL_RGBA32F */);
  // The same with another plug-in library than the one under test.
  // samples above 1: the output is a multisampled renderbuffer, as some hosts
  // draw into (Read resolves it first).
  // es: everything in the OpenGL ES 3 context of EsContext instead of the
  // desktop one (the caller checks that there is one).
  FrameHarness(const zhost::PluginLibrary& lib, int viewportWidth, int viewportHeight,
               uint32_t outputFormat = 0x8814, int samples = 0, bool es = false);
  ~FrameHarness();
  FrameHarness(const FrameHarness&) = delete;
  FrameHarness& operator=(const FrameHarness&) = delete;

  FFInstanceID instance() const { return instance_; }
  bool ok() const { return instance_ != nullptr; }
  // Sets a parameter by name; fails the test for an unknown name.
  void Set(const std::string& name, float value);

  // Uploads the picture into a texture of the given allocation (padded with padding).
  InputTexture Upload(const Picture& p, int allocWidth = 0, int allocHeight = 0,
                      const float padding[4] = nullptr);
  // One host frame: set time, bind the output, call process, check the GL state.
  FFResult Process(const InputTexture& input, double hostTime);
  FFResult ProcessRaw(ProcessOpenGLStruct* frame);
  // Changes the viewport the harness uses for later frames (the output stays).
  void SetViewport(int x, int y, int w, int h);
  void Clear(float r, float g, float b, float a);
  Picture Read() const;
  const std::string& lastStateProblem() const { return stateProblem_; }

 private:
  const zhost::PluginLibrary* lib_;
  FFInstanceID instance_ = nullptr;
  uint32_t fbo_ = 0, tex_ = 0;
  uint32_t multisampled_ = 0, resolveFbo_ = 0;  // a multisampled output's renderbuffer, and where Read resolves it
  int w_, h_;
  int vp_[4];
  bool es_ = false;
  std::vector<uint32_t> inputs_;
  std::string stateProblem_;
};

}  // namespace ztest
