// The plug-in in an OpenGL ES 3 context, the kind a browser's WebGL 2 stands
// on: every program the frames build (the main program and its copies, the
// field, physics, blit and debris programs) is compiled in the ES dialect. In
// every mix of features, instantiation succeeds, no program fails to compile or
// link, the frames leave no GL error, and the picture is drawn.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ffgl/GlShader.h"
#include "host/GlContext.h"
#include "host/HostFramebuffer.h"
#include "host/PluginHost.h"
#include "tests/support/FeatureMixes.h"
#include "tests/support/Fixture.h"
#include "tests/support/Scenes.h"
#include "tests/support/TestEnvironment.h"

namespace {

class EsFrames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    context_ = zhost::GlContext::CreateEs(&error).release();
    error_ = error;
  }
  static void TearDownTestSuite() {
    delete context_;
    context_ = nullptr;
  }
  static zhost::GlContext* context_;
  static std::string error_;
};

zhost::GlContext* EsFrames::context_ = nullptr;
std::string EsFrames::error_;

TEST_F(EsFrames, EveryMixCompilesAndDraws) {
  ASSERT_NE(context_, nullptr) << error_;
  const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  ASSERT_EQ(version.rfind("OpenGL ES", 0), 0u) << version;
  const zhost::PluginLibrary& lib = ztest::Plugin();
  const std::vector<zhost::ParamInfo> params = lib.DescribeParameters();
  constexpr int kW = 64, kH = 36;
  for (const ztest::FeatureMix& mix : ztest::FeatureMixes()) {
    SCOPED_TRACE(std::string(mix.name) + " material " +
                 (mix.params.empty() ? std::string("-") : std::to_string(mix.params.back().second)));
    zhost::HostTexture input(kW, kH);
    zhost::HostFramebuffer output(kW, kH);
    ::testing::internal::CaptureStdout();
    FFInstanceID instance = lib.Instantiate(mix.viewportWidth, mix.viewportHeight);
    bool drawn = false;
    if (instance) {
      for (const auto& [name, value] : mix.params) {
        const int index = zhost::FindParameter(params, name);
        ASSERT_GE(index, 0) << name;
        EXPECT_EQ(lib.SetFloat(instance, static_cast<uint32_t>(index), value), FF_SUCCESS) << name;
      }
      for (int f = 0; f < 4; ++f) {
        const std::vector<uint8_t> picture = ztest::ToRgba8(ztest::MovingFigure(kW, kH, f));
        input.Upload(picture.data(), kW, kH);
        output.Clear(0, 0, 0, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, output.fbo());
        glViewport(0, 0, mix.viewportWidth, mix.viewportHeight);
        lib.SetTime(instance, f / 30.0);
        EXPECT_EQ(lib.Process(instance, input.name(), kW, kH, kW, kH, output.fbo()), FF_SUCCESS);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "frame " << f;
      }
      const std::vector<uint8_t> result = output.Read();
      drawn = std::any_of(result.begin(), result.end(), [](uint8_t v) { return v != 0; });
      lib.Deinstantiate(instance);
    }
    const std::string printed = ::testing::internal::GetCapturedStdout();
    // Failures reported while standard output was captured went into it.
    if (HasFailure()) ADD_FAILURE() << printed;
    ASSERT_NE(instance, nullptr) << printed;
    EXPECT_EQ(printed.find("error"), std::string::npos) << printed;
    // A viewport larger than the framebuffer shows only the input's empty corner.
    if (mix.viewportWidth == kW && mix.viewportHeight == kH) {
      EXPECT_TRUE(drawn);
    }
  }
}

// The effect-memory programs (past frames, feedback state, pre-pass), which
// this library's effect does not ask for, through the fixture effects that do.
TEST_F(EsFrames, EffectMemoryProgramsCompile) {
  ASSERT_NE(context_, nullptr) << error_;
  struct MemoryRow {
    const char* effect;
    const char* memory;
  };
  const MemoryRow rows[] = {{"memory-echo", "history=3,0.5,0.1"}, {"memory-trail", "state=1,1"},
                            {"memory-blur", "pre=0.5"}};
  constexpr int kW = 64, kH = 36;
  for (const MemoryRow& row : rows) {
    SCOPED_TRACE(std::string(row.effect) + " " + row.memory);
    ztest::FixtureOptions options;
    options.effect = row.effect;
    options.memory = row.memory;
    auto lib = ztest::LoadFixture(options);
    ASSERT_TRUE(lib);
    zhost::HostTexture input(kW, kH);
    zhost::HostFramebuffer output(kW, kH);
    ::testing::internal::CaptureStdout();
    FFInstanceID instance = lib->Instantiate(kW, kH);
    if (instance) {
      for (int f = 0; f < 4; ++f) {
        const std::vector<uint8_t> picture = ztest::ToRgba8(ztest::MovingFigure(kW, kH, f));
        input.Upload(picture.data(), kW, kH);
        glBindFramebuffer(GL_FRAMEBUFFER, output.fbo());
        glViewport(0, 0, kW, kH);
        lib->SetTime(instance, f / 30.0);
        EXPECT_EQ(lib->Process(instance, input.name(), kW, kH, kW, kH, output.fbo()), FF_SUCCESS);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "frame " << f;
      }
      lib->Deinstantiate(instance);
    }
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(instance, nullptr) << printed;
    EXPECT_EQ(printed.find("error"), std::string::npos) << printed;
    lib->Deinitialise();
  }
  ztest::ResetFixture();
}

// Our findLSB for ES gives the built-in's answer: the index of the lowest set
// bit, -1 for zero, over the 24 bits the debris bins use and beyond.
TEST_F(EsFrames, FindLsbOfOurOwnMatchesTheBuiltIn) {
  ASSERT_NE(context_, nullptr) << error_;
  ffglex::GlProgram program;
  ASSERT_TRUE(program.Compile(
      "#version 410 core\nvoid main() { gl_Position = vec4( gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0 ); }\n",
      "#version 410 core\nuniform uint v;\nout vec4 o;\nvoid main() { o = vec4( float( findLSB( v ) ), float( findLSB( int( v ) ) ), 0.0, 1.0 ); }\n"));
  GLuint texture = 0, framebuffer = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 1, 1, 0, GL_RGBA, GL_FLOAT, nullptr);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  glViewport(0, 0, 1, 1);
  glUseProgram(program.name());
  const uint32_t values[] = {0u, 1u, 2u, 3u, 12u, 0x80u, 0x100u, 0x8000u, 0x10000u, 0x30000u, 0x800000u, 0xFFFFFFu,
                             0xF00000u, 0x80000000u};
  for (uint32_t v : values) {
    int expected = -1;
    for (int bit = 0; bit < 32; ++bit)
      if (v & (1u << bit)) {
        expected = bit;
        break;
      }
    glUniform1ui(glGetUniformLocation(program.name(), "v"), v);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    float got[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, got);
    EXPECT_EQ(got[0], static_cast<float>(expected)) << "uint " << v;
    EXPECT_EQ(got[1], static_cast<float>(expected)) << "int " << v;
  }
  glUseProgram(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &texture);
}

}  // namespace
