// What a careless or hostile host cannot break: display texts it holds on to,
// option values between labels, studio pixels that stay premultiplied, frames
// that fail part-way, GL errors the host left pending, and shared targets
// when an instance moves to another context.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/GlObjectCensus.h"
#include "host/GlStateCheck.h"
#include "tests/support/Fixture.h"
#include "tests/support/FrameHarness.h"
#include "tests/support/Scenes.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ztest::FrameHarness;
using ztest::Picture;

uint32_t Index(const zhost::PluginLibrary& lib, const std::string& name) {
  for (uint32_t i = 0; i < lib.NumParameters(); ++i)
    if (lib.ParameterName(i) == name) return i;
  ADD_FAILURE() << "no parameter " << name;
  return 0;
}

const char* RawDisplay(const zhost::PluginLibrary& lib, FFInstanceID inst, uint32_t index) {
  return static_cast<const char*>(lib.Call(FF_GET_PARAMETER_DISPLAY, FFMixedFromUInt(index), inst).PointerValue);
}

// A host that asks for several display texts before it copies them.
TEST(DisplayTexts, SeveralHeldAtOnceKeepTheirOwnText) {
  ztest::Context();
  const auto& lib = ztest::Plugin();
  FFInstanceID one = lib.Instantiate(64, 36);
  FFInstanceID two = lib.Instantiate(64, 36);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  const uint32_t threshold = Index(lib, "Threshold"), mix = Index(lib, "Mix"), material = Index(lib, "Material");
  lib.SetFloat(one, threshold, 0.25f);
  lib.SetFloat(one, mix, 0.75f);
  lib.SetFloat(one, material, 5.0f);
  lib.SetFloat(two, threshold, 0.5f);
  const char* a = RawDisplay(lib, one, threshold);
  const char* b = RawDisplay(lib, one, mix);
  const char* c = RawDisplay(lib, two, threshold);
  const char* d = RawDisplay(lib, one, material);
  ASSERT_TRUE(a && b && c && d);
  EXPECT_STREQ(a, "0.250");
  EXPECT_STREQ(b, "0.750");
  EXPECT_STREQ(c, "0.500");
  EXPECT_STREQ(d, "Water");
  // Another instance going away leaves this one's texts alone.
  EXPECT_EQ(lib.Deinstantiate(two), FF_SUCCESS);
  EXPECT_STREQ(RawDisplay(lib, one, Index(lib, "Rate")), "2.000");
  EXPECT_STREQ(a, "0.250");
  EXPECT_STREQ(d, "Water");
  EXPECT_EQ(lib.Deinstantiate(one), FF_SUCCESS);
}

// The panel, the stored value and the main program agree on which label an
// option holds, for whole values, halves and the fractions between.
TEST(OptionValues, PanelAndShadersAgreeBetweenLabels) {
  ztest::Context();
  auto lib = ztest::LoadFixtureEffect("optionsseen");
  FrameHarness h(*lib, 32, 18);
  ASSERT_TRUE(h.ok());
  h.Set("Motion", 0.0f);  // no reveal: the program's own output shows
  auto in = h.Upload(ztest::Grey(32, 18, 0.5f));
  const char* names[3] = {"Motion_Mode", "Scope", "Mask_Source"};
  const char* secondLabel[3] = {"Motion", "Person", "Luma Key"};
  for (float v : {0.0f, 0.3f, 0.49f, 0.5f, 0.51f, 1.0f, 1.49f}) {
    SCOPED_TRACE(v);
    for (const char* n : names) h.Set(n, v);
    ASSERT_EQ(h.Process(in, 0.1 + v), FF_SUCCESS);
    const Picture out = h.Read();
    for (int k = 0; k < 3; ++k) {
      const uint32_t index = Index(*lib, names[k]);
      const bool shownSecond = lib->DisplayText(h.instance(), index) == secondLabel[k];
      const float stored = lib->GetFloat(h.instance(), index);
      EXPECT_EQ(stored, shownSecond ? 1.0f : 0.0f) << names[k];
      EXPECT_EQ(out.At(16, 9)[k], shownSecond ? 1.0f : 0.0f) << names[k] << " as the shader sees it";
    }
  }
}

// Saturated colours on an uneven mask, lit by the studio look: every pixel must
// still be premultiplied (channels within 0..alpha, alpha within 0..1).
TEST(Studio3D, SaturatedColoursOnAnUnevenMaskStayPremultiplied) {
  FrameHarness h(96, 64);
  ASSERT_TRUE(h.ok());
  h.Set("Studio_3D", 1.0f);
  h.Set("Mix", 0.0f);  // the effect passes the input's colours through
  h.Set("Scope", 1.0f);
  h.Set("Mask_Source", 0.0f);
  const float hues[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
  for (int step = 0; step < 6; ++step) {
    // A lumpy subject that drifts right, so the body moves and the key light swings.
    const Picture p = Picture::Make(96, 64, [&](int x, int y, float* o) {
      const float dx = (x - 30.0f - 4.0f * step) / 30.0f, dy = (y - 32.0f) / 24.0f;
      const float r = std::sqrt(dx * dx + dy * dy);
      float a = std::clamp(1.3f - r, 0.0f, 1.0f) * (0.65f + 0.35f * std::sin(0.7f * x + 0.4f * y));
      if (a < 0.05f) a = 0.0f;
      const float* c = hues[(x / 8 + y / 8) % 6];
      for (int k = 0; k < 3; ++k) o[k] = c[k] * a;
      o[3] = a;
    });
    auto in = h.Upload(p);
    ASSERT_EQ(h.Process(in, 0.05 * step), FF_SUCCESS);
  }
  const Picture out = h.Read();
  float worstOver = 0, worstUnder = 0;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const float* o = out.At(x, y);
      ASSERT_TRUE(std::isfinite(o[0]) && std::isfinite(o[1]) && std::isfinite(o[2]) && std::isfinite(o[3]));
      ASSERT_GE(o[3], 0.0f);
      ASSERT_LE(o[3], 1.0f);
      for (int k = 0; k < 3; ++k) {
        worstOver = std::max(worstOver, o[k] - o[3]);
        worstUnder = std::min(worstUnder, o[k]);
      }
    }
  EXPECT_LE(worstOver, 1e-5f) << "a channel above alpha";
  EXPECT_GE(worstUnder, 0.0f) << "a channel below zero";
}

// A frame whose code throws part-way: the boundary catches it, and the host
// still finds its framebuffers, viewport, program, vertex array and units.
struct FailCase {
  const char* where;
  float renderScale;  // option index: 1 Full, 3 50 %
};

class FailingFrames : public ::testing::TestWithParam<FailCase> {};

TEST_P(FailingFrames, LeaveTheHostStateAsFound) {
  ztest::Context();
  const zhost::GlObjectCensus before = zhost::GlObjectCensus::Take();
  {
    ztest::FixtureOptions options;
    options.throwAt = GetParam().where;
    auto lib = ztest::LoadFixture(options);
    FrameHarness h(*lib, 64, 36);
    ASSERT_TRUE(h.ok());
    h.Set("Render_Scale", GetParam().renderScale);
    auto in = h.Upload(ztest::Grey(64, 36, 0.4f));
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(h.Process(in, 0.1 * i), FF_FAIL);
      EXPECT_EQ(h.lastStateProblem(), "");
    }
  }
  ztest::ResetFixture();
  EXPECT_EQ(zhost::GlObjectCensus::Take(), before) << zhost::GlObjectCensus::Take().Describe();
}

INSTANTIATE_TEST_SUITE_P(Hooks, FailingFrames,
                         ::testing::Values(FailCase{"update", 1.0f}, FailCase{"update", 3.0f},
                                           FailCase{"analysis", 3.0f}, FailCase{"main", 1.0f},
                                           FailCase{"main", 3.0f}),
                         [](const auto& info) {
                           return std::string(info.param.where) + (info.param.renderScale > 2 ? "_scaled" : "_full");
                         });

// An error the host left pending is still there for the host after frames that
// make targets (field grid, scaled output) on the way.
TEST(HostGlErrors, AnErrorTheHostLeftSurvivesTheFrame) {
  ztest::Context();
  FrameHarness h(64, 36);
  ASSERT_TRUE(h.ok());
  auto in = h.Upload(ztest::Grey(64, 36, 0.4f));
  FFGLTextureStruct tex{in.width, in.height, in.hwWidth, in.hwHeight, in.name};
  FFGLTextureStruct* list[1] = {&tex};
  GLint fbo = 0;
  for (float scale : {1.0f, 3.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    h.Set("Render_Scale", scale);
    while (glGetError() != GL_NO_ERROR) {
    }
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
    ProcessOpenGLStruct frame{1, list, static_cast<GLuint>(fbo)};
    glEnable(0x0BAD);  // not a capability: the host's own mistake
    ASSERT_EQ(ztest::Plugin().CallU(FF_PROCESS_OPENGL, FFMixedFromPointer(&frame), h.instance()), FF_SUCCESS);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
  }
}

// Input names that are no texture (deleted, never made) are a missing input: the frame fails without a GL error or a changed state.
TEST(BogusInputs, NamesThatAreNoTextureFailTheFrameCleanly) {
  ztest::Context();
  FrameHarness h(64, 36);
  ASSERT_TRUE(h.ok());
  auto good = h.Upload(ztest::Grey(64, 36, 0.4f));
  ASSERT_EQ(h.Process(good, 0.1), FF_SUCCESS);
  GLuint deleted = 0;
  glGenTextures(1, &deleted);
  glBindTexture(GL_TEXTURE_2D, deleted);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &deleted);
  for (GLuint name : {deleted, 0xdead0u}) {
    SCOPED_TRACE(name);
    ztest::InputTexture bogus = good;
    bogus.name = name;
    EXPECT_EQ(h.Process(bogus, 0.2), FF_FAIL);
    EXPECT_EQ(h.lastStateProblem(), "");
  }
  EXPECT_EQ(h.Process(good, 0.3), FF_SUCCESS) << "a good input afterwards renders again";
}

// A texture of another kind than 2D (an array, a 3D texture, a cube map) passes
// a test for being a texture, but no pass can bind it: the frame fails, with
// no GL error left behind and the host state as found.
TEST(BogusInputs, TexturesOfAnotherKindFailTheFrameCleanly) {
  ztest::Context();
  FrameHarness h(64, 36);
  ASSERT_TRUE(h.ok());
  auto good = h.Upload(ztest::Grey(64, 36, 0.4f));
  ASSERT_EQ(h.Process(good, 0.1), FF_SUCCESS);
  for (GLenum target : {GL_TEXTURE_2D_ARRAY, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP}) {
    SCOPED_TRACE(target);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(target, name);
    if (target == GL_TEXTURE_CUBE_MAP)
      glTexStorage2D(target, 1, GL_RGBA8, 64, 64);
    else
      glTexStorage3D(target, 1, GL_RGBA8, 64, 36, 2);
    glBindTexture(target, 0);
    while (glGetError() != GL_NO_ERROR) {
    }
    ztest::InputTexture foreign = good;
    foreign.name = name;
    EXPECT_EQ(h.Process(foreign, 0.2), FF_FAIL);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "a GL error left for the host";
    EXPECT_EQ(h.lastStateProblem(), "");
    glDeleteTextures(1, &name);
  }
  EXPECT_EQ(h.Process(good, 0.3), FF_SUCCESS) << "a good input afterwards renders again";
}

// A second, unshared context of the host, holding objects of its own under the
// low names an instance's objects also have.
struct ForeignContext {
  std::unique_ptr<zhost::GlContext> context;
  std::vector<GLuint> textures = std::vector<GLuint>(256), framebuffers = std::vector<GLuint>(256),
                      buffers = std::vector<GLuint>(256), vertexArrays = std::vector<GLuint>(256);
  bool Make() {
    std::string error;
    context = zhost::GlContext::Create(&error);
    if (!context) return false;
    glGenTextures(256, textures.data());
    glGenFramebuffers(256, framebuffers.data());
    glGenBuffers(256, buffers.data());
    glGenVertexArrays(256, vertexArrays.data());
    for (size_t i = 0; i < 256; ++i) {
      glBindTexture(GL_TEXTURE_2D, textures[i]);
      glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
      glBindBuffer(GL_ARRAY_BUFFER, buffers[i]);
      glBindVertexArray(vertexArrays[i]);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    while (glGetError() != GL_NO_ERROR) {
    }
    return true;
  }
  int Lost() const {
    int lost = 0;
    for (size_t i = 0; i < 256; ++i)
      lost += !glIsTexture(textures[i]) + !glIsFramebuffer(framebuffers[i]) + !glIsBuffer(buffers[i]) +
              !glIsVertexArray(vertexArrays[i]);
    return lost;
  }
  ~ForeignContext() {
    if (!context) return;
    context->MakeCurrent();
    glDeleteTextures(256, textures.data());
    glDeleteFramebuffers(256, framebuffers.data());
    glDeleteBuffers(256, buffers.data());
    glDeleteVertexArrays(256, vertexArrays.data());
    context.reset();
    ztest::Context();
  }
};

// An instance asked for a frame in another, unshared context (a host with two
// outputs, say) fails the frame and touches nothing there, even when the new
// output size would have it remake its size-dependent targets; its own context
// renders it again afterwards. Given back in the other context, it leaves that
// context's objects alone.
TEST(ForeignContexts, FramesAndReleasesElsewhereTouchNoObjectThere) {
  ztest::Context();
  const auto& lib = ztest::Plugin();
  auto h = std::make_unique<FrameHarness>(64, 36);
  ASSERT_TRUE(h->ok());
  h->Set("Render_Scale", 3.0f);
  h->Set("Debris", 1.0f);
  h->Set("Material", 1.0f);
  auto in = h->Upload(ztest::Grey(64, 36, 0.4f));
  ASSERT_EQ(h->Process(in, 0.1), FF_SUCCESS);
  FFInstanceID other = lib.Instantiate(64, 36);
  ASSERT_NE(other, nullptr);

  ForeignContext foreign;
  ASSERT_TRUE(foreign.Make());
  const zhost::GlObjectCensus before = zhost::GlObjectCensus::Take();
  FFGLTextureStruct tex{64, 36, 64, 36, foreign.textures[0]};
  FFGLTextureStruct* list[1] = {&tex};
  ProcessOpenGLStruct frame{1, list, 0};
  for (uint32_t width : {64u, 96u}) {
    SCOPED_TRACE(width);
    ASSERT_EQ(lib.Resize(h->instance(), width, 36), FF_SUCCESS);
    glViewport(0, 0, static_cast<GLsizei>(width), 36);
    EXPECT_EQ(lib.CallU(FF_PROCESS_OPENGL, FFMixedFromPointer(&frame), h->instance()), FF_FAIL);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  EXPECT_EQ(lib.Deinstantiate(other), FF_SUCCESS);
  EXPECT_EQ(foreign.Lost(), 0) << "objects of the second context deleted by the plug-in";
  EXPECT_EQ(zhost::GlObjectCensus::Take(), before) << zhost::GlObjectCensus::Take().Describe();

  ztest::Context();
  ASSERT_EQ(lib.Resize(h->instance(), 64, 36), FF_SUCCESS);
  EXPECT_EQ(h->Process(in, 0.2), FF_SUCCESS) << "its own context renders it again";
  EXPECT_EQ(h->lastStateProblem(), "");
  h.reset();
}

// An instance that renders in a second context gives up its shared target of
// the first: the entry's names mean other objects in the second context, and
// those must survive.
TEST(PoolContexts, AnEntryIsDeletedOnlyInItsOwnContext) {
  ztest::Context();
  auto h = std::make_unique<FrameHarness>(64, 36);
  ASSERT_TRUE(h->ok());
  h->Set("Render_Scale", 3.0f);
  auto in = h->Upload(ztest::Grey(64, 36, 0.4f));
  ASSERT_EQ(h->Process(in, 0.1), FF_SUCCESS);  // a shared 32 x 18 entry in the first context

  std::string error;
  std::unique_ptr<zhost::GlContext> second = zhost::GlContext::Create(&error);
  ASSERT_TRUE(second) << error;
  // The second context's own objects, covering the low names.
  std::vector<GLuint> textures(256), framebuffers(256);
  glGenTextures(256, textures.data());
  glGenFramebuffers(256, framebuffers.data());
  for (size_t i = 0; i < 256; ++i) {
    glBindTexture(GL_TEXTURE_2D, textures[i]);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  FFGLTextureStruct tex{64, 36, 64, 36, textures[0]};
  FFGLTextureStruct* list[1] = {&tex};
  ProcessOpenGLStruct frame{1, list, 0};
  glViewport(0, 0, 64, 36);
  ztest::Plugin().CallU(FF_PROCESS_OPENGL, FFMixedFromPointer(&frame), h->instance());
  while (glGetError() != GL_NO_ERROR) {
  }
  int lost = 0;
  for (size_t i = 0; i < 256; ++i) lost += !glIsTexture(textures[i]) + !glIsFramebuffer(framebuffers[i]);
  EXPECT_EQ(lost, 0) << "objects of the second context deleted by the plug-in";
  glDeleteTextures(256, textures.data());
  glDeleteFramebuffers(256, framebuffers.data());
  second.reset();
  ztest::Context();  // the first context current again; the instance is released there
  h.reset();
}

}  // namespace
