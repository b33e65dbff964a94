// A steady-state frame costs no heap allocation in the plug-in's code and makes
// or deletes no GL object: performers run it for hours, and every allocation or
// object churned per frame is a stall waiting to happen.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/steady/AllocationCounter.h"
#include "tests/support/FrameHarness.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ztest::FrameHarness;
using ztest::Picture;

// The next name each kind of object would get. Mesa hands out names above the
// highest ever used, so any object made in between moves these on.
struct NextNames {
  GLuint texture = 0, framebuffer = 0, buffer = 0, vertexArray = 0, query = 0, program = 0;
  static NextNames Probe() {
    NextNames n;
    glGenTextures(1, &n.texture);
    glDeleteTextures(1, &n.texture);
    glGenFramebuffers(1, &n.framebuffer);
    glDeleteFramebuffers(1, &n.framebuffer);
    glGenBuffers(1, &n.buffer);
    glDeleteBuffers(1, &n.buffer);
    glGenVertexArrays(1, &n.vertexArray);
    glDeleteVertexArrays(1, &n.vertexArray);
    glGenQueries(1, &n.query);
    glDeleteQueries(1, &n.query);
    n.program = glCreateProgram();
    glDeleteProgram(n.program);
    return n;
  }
};

// A moving picture, so every temporal pass has work to do.
Picture Moving(int w, int h, int frame) {
  return Picture::Make(w, h, [&](int x, int y, float* o) {
    const int sx = x - 10 - 3 * (frame % 20);
    const bool body = sx >= 0 && sx < 24 && y > 8 && y < h - 8;
    const float g = body ? 0.8f : 0.2f + 0.1f * static_cast<float>(((x + frame) / 5 + y / 5) % 2);
    o[0] = g;
    o[1] = g * 0.8f;
    o[2] = g * 0.6f;
    o[3] = body || x % 7 != 0 ? 1.0f : 0.5f;
  });
}

struct Mix {
  const char* name;
  std::vector<std::pair<const char*, float>> settings;
};

class SteadyState : public ::testing::TestWithParam<Mix> {};

TEST_P(SteadyState, FramesAllocateNothingAndMakeNoGlObjects) {
  ztest::Context();
  const auto& lib = ztest::Plugin();
  ASSERT_TRUE(ztest::AllocationCounter::Watch(lib.Symbol("plugMain")));
  FrameHarness h(160, 90);
  ASSERT_TRUE(h.ok());
  for (const auto& s : GetParam().settings) h.Set(s.first, s.second);
  std::vector<ztest::InputTexture> inputs;
  for (int f = 0; f < 20; ++f) inputs.push_back(h.Upload(Moving(160, 90, f)));
  double t = 1.0;
  for (int f = 0; f < 10; ++f, t += 1.0 / 60) ASSERT_EQ(h.Process(inputs[f % inputs.size()], t), FF_SUCCESS);

  const NextNames before = NextNames::Probe();
  ztest::AllocationCounter::Start();
  for (int f = 0; f < 30; ++f, t += 1.0 / 60) {
    // Half-way, wait out the diagnostics' periodic look for their switches, so
    // one such look falls inside the counted frames whatever the machine's speed.
    if (f == 15) std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    ASSERT_EQ(h.Process(inputs[f % inputs.size()], t), FF_SUCCESS);
  }
  const long allocations = ztest::AllocationCounter::Stop();
  const NextNames after = NextNames::Probe();

  EXPECT_EQ(allocations, 0) << "heap allocations by the plug-in in 30 steady frames";
  EXPECT_EQ(after.texture, before.texture + 1) << "textures made in steady frames";
  EXPECT_EQ(after.framebuffer, before.framebuffer + 1) << "framebuffers made in steady frames";
  EXPECT_EQ(after.buffer, before.buffer + 1) << "buffers made in steady frames";
  EXPECT_EQ(after.vertexArray, before.vertexArray + 1) << "vertex arrays made in steady frames";
  EXPECT_EQ(after.query, before.query + 1) << "queries made in steady frames";
  EXPECT_EQ(after.program, before.program + 1) << "programs or shaders made in steady frames";
}

// The instrument itself: an instantiation allocates (parameters, program texts), and it sees that.
TEST(AllocationCounter, SeesThePlugInsOwnAllocations) {
  ztest::Context();
  const auto& lib = ztest::Plugin();
  ASSERT_TRUE(ztest::AllocationCounter::Watch(lib.Symbol("plugMain")));
  ztest::AllocationCounter::Start();
  FFInstanceID i = lib.Instantiate(64, 64);
  const long allocations = ztest::AllocationCounter::Stop();
  ASSERT_NE(i, nullptr);
  lib.Deinstantiate(i);
  EXPECT_GT(allocations, 10);
}

INSTANTIATE_TEST_SUITE_P(
    Mixes, SteadyState,
    ::testing::Values(Mix{"defaults", {}}, Mix{"motion_reveal", {{"Motion_Mode", 1.0f}}},
                      Mix{"studio_person_edges", {{"Studio_3D", 1.0f}, {"Scope", 1.0f}, {"Edge_Smooth", 0.8f}}},
                      Mix{"render_scale_half", {{"Render_Scale", 3.0f}}},
                      Mix{"debris_solid", {{"Material", 3.0f}, {"Debris", 1.0f}}},
                      Mix{"debris_scaled", {{"Material", 2.0f}, {"Debris", 1.0f}, {"Render_Scale", 3.0f}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
