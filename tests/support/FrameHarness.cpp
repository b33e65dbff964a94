#include "tests/support/FrameHarness.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "host/GlStateCheck.h"
#include "tests/support/TestEnvironment.h"

namespace ztest {

Picture Picture::Make(int w, int h, const std::function<void(int, int, float*)>& f) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f(x, y, p.At(x, y));
  return p;
}

FrameHarness::FrameHarness(int vw, int vh, uint32_t outputFormat) : FrameHarness(Plugin(), vw, vh, outputFormat) {}

FrameHarness::FrameHarness(const zhost::PluginLibrary& lib, int vw, int vh, uint32_t outputFormat, int samples,
                           bool es)
    : lib_(&lib), w_(vw), h_(vh), vp_{0, 0, vw, vh}, es_(es) {
  if (es)
    EsContext(nullptr);
  else
    Context();
  glGenTextures(1, &tex_);
  glBindTexture(GL_TEXTURE_2D, tex_);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(outputFormat), vw, vh, 0, GL_RGBA, GL_FLOAT, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  if (samples > 1) {
    glGenRenderbuffers(1, &multisampled_);
    glBindRenderbuffer(GL_RENDERBUFFER, multisampled_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, outputFormat, vw, vh);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, multisampled_);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glGenFramebuffers(1, &resolveFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex_, 0);
  } else {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex_, 0);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  Clear(0, 0, 0, 0);
  instance_ = lib_->Instantiate(static_cast<uint32_t>(vw), static_cast<uint32_t>(vh));
  EXPECT_NE(instance_, nullptr);
}

FrameHarness::~FrameHarness() {
  if (es_) EsContext(nullptr);  // the objects are that context's
  if (instance_) {
    EXPECT_EQ(lib_->Deinstantiate(instance_), FF_SUCCESS);
  }
  for (uint32_t t : inputs_) glDeleteTextures(1, &t);
  glDeleteFramebuffers(1, &fbo_);
  if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
  if (multisampled_) glDeleteRenderbuffers(1, &multisampled_);
  glDeleteTextures(1, &tex_);
}

void FrameHarness::Set(const std::string& name, float value) {
  const auto& lib = *lib_;
  for (uint32_t i = 0; i < lib.NumParameters(); ++i) {
    if (lib.ParameterName(i) == name) {
      EXPECT_EQ(lib.SetFloat(instance_, i, value), FF_SUCCESS) << name;
      return;
    }
  }
  ADD_FAILURE() << "no parameter " << name;
}

InputTexture FrameHarness::Upload(const Picture& p, int allocWidth, int allocHeight, const float padding[4]) {
  InputTexture t;
  t.width = static_cast<uint32_t>(p.width);
  t.height = static_cast<uint32_t>(p.height);
  t.hwWidth = static_cast<uint32_t>(allocWidth > 0 ? allocWidth : p.width);
  t.hwHeight = static_cast<uint32_t>(allocHeight > 0 ? allocHeight : p.height);
  std::vector<float> all(static_cast<size_t>(t.hwWidth) * t.hwHeight * 4, 0.0f);
  for (uint32_t y = 0; y < t.hwHeight; ++y)
    for (uint32_t x = 0; x < t.hwWidth; ++x) {
      float* d = &all[(static_cast<size_t>(y) * t.hwWidth + x) * 4];
      if (x < t.width && y < t.height) {
        const float* s = p.At(static_cast<int>(x), static_cast<int>(y));
        for (int c = 0; c < 4; ++c) d[c] = s[c];
      } else if (padding) {
        for (int c = 0; c < 4; ++c) d[c] = padding[c];
      }
    }
  glGenTextures(1, &t.name);
  glBindTexture(GL_TEXTURE_2D, t.name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, static_cast<GLsizei>(t.hwWidth), static_cast<GLsizei>(t.hwHeight), 0,
               GL_RGBA, GL_FLOAT, all.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  inputs_.push_back(t.name);
  return t;
}

FFResult FrameHarness::Process(const InputTexture& input, double hostTime) {
  lib_->SetTime(instance_, hostTime);
  FFGLTextureStruct tex{input.width, input.height, input.hwWidth, input.hwHeight, input.name};
  FFGLTextureStruct* list[1] = {&tex};
  ProcessOpenGLStruct frame{1, list, fbo_};
  return ProcessRaw(&frame);
}

FFResult FrameHarness::ProcessRaw(ProcessOpenGLStruct* frame) {
  const zhost::HostGlState host = zhost::PrepareHostState(fbo_, vp_[0], vp_[1], vp_[2], vp_[3]);
  const FFResult r = lib_->CallU(FF_PROCESS_OPENGL, FFMixedFromPointer(frame), instance_);
  stateProblem_ = zhost::CheckHostState(host);
  EXPECT_EQ(stateProblem_, "") << "host GL state after the frame";
  return r;
}

void FrameHarness::SetViewport(int x, int y, int w, int h) {
  vp_[0] = x;
  vp_[1] = y;
  vp_[2] = w;
  vp_[3] = h;
}

void FrameHarness::Clear(float r, float g, float b, float a) {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glClearColor(r, g, b, a);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

Picture FrameHarness::Read() const {
  Picture p(w_, h_);
  if (resolveFbo_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    glBlitFramebuffer(0, 0, w_, h_, 0, 0, w_, h_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_ ? resolveFbo_ : fbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, w_, h_, GL_RGBA, GL_FLOAT, p.rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return p;
}

}  // namespace ztest
