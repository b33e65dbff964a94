// The host's GL queues stay the host's: an error it left pending before the
// first instantiation of the process is still there for it, and a frame that
// fails part-way with pass timing on leaves no timer query running. Runs in its
// own process with FX_PASS_TIMES set, so the library loads with timing on.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/Fixture.h"
#include "tests/support/FrameHarness.h"
#include "tests/support/TestEnvironment.h"

namespace {

bool g_instantiatedBefore = false;

// Must be the process's first instantiation: the extension loader runs there.
TEST(PendingHostError, SurvivesTheFirstInstantiationOfTheProcess) {
  if (g_instantiatedBefore) GTEST_SKIP() << "needs a process with no instance made yet";
  ztest::Context();
  while (glGetError() != GL_NO_ERROR) {
  }
  glEnable(0x0BAD);  // not a capability: the host's own mistake
  const auto& lib = ztest::Plugin();
  FFInstanceID instance = lib.Instantiate(64, 36);
  g_instantiatedBefore = true;
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM)) << "the host's error was read away";
  EXPECT_EQ(lib.Deinstantiate(instance), FF_SUCCESS);
}

class ThrowingTimedFrames : public ::testing::TestWithParam<const char*> {};

TEST_P(ThrowingTimedFrames, LeaveNoTimerQueryRunning) {
  ztest::Context();
  g_instantiatedBefore = true;
  ztest::FixtureOptions options;
  options.throwAt = GetParam();
  auto lib = ztest::LoadFixture(options);
  ASSERT_TRUE(lib);
  {
    ztest::FrameHarness h(*lib, 64, 36);
    ASSERT_TRUE(h.ok());
    auto in = h.Upload(ztest::Picture(16, 16));
    for (int frame = 0; frame < 2; ++frame) {
      EXPECT_EQ(h.Process(in, 0.1 * frame), FF_FAIL);
      while (glGetError() != GL_NO_ERROR) {
      }
      GLuint query = 0;
      glGenQueries(1, &query);
      glBeginQuery(GL_TIME_ELAPSED, query);
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "a timer query was left running";
      glEndQuery(GL_TIME_ELAPSED);
      glDeleteQueries(1, &query);
      while (glGetError() != GL_NO_ERROR) {
      }
    }
  }
  ztest::ResetFixture();
}

INSTANTIATE_TEST_SUITE_P(Hooks, ThrowingTimedFrames, ::testing::Values("analysis", "main"));

}  // namespace
