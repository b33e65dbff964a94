// The host's GL queues stay the host's: an error it left pending before the
// first instantiation of the process is still there for it. Runs in its own
// process, so the first instantiation is the one that loads the GL entry points.
#include <GL/glew.h>
#include <gtest/gtest.h>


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

}  // namespace
