// A driver without OpenGL 4.1, as the performer's read-me describes it: the plug-in still
// describes itself (that needs no GL), but an instance in an OpenGL 3.3 core context fails
// to start, makes nothing that outlives the call and leaves the host's GL state as it was,
// every time it is asked. The program runs with Mesa told to offer OpenGL 3.3 at most
// (tests/interface/CMakeLists.txt), so its context is the old driver's.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <memory>
#include <string>

#include "host/GlContext.h"
#include "host/GlObjectCensus.h"
#include "host/GlStateCheck.h"
#include "host/HostFramebuffer.h"
#include "tests/support/TestEnvironment.h"

namespace {

TEST(WithoutOpenGl41, DescribesItselfButNoInstanceStarts) {
  std::string error;
  std::unique_ptr<zhost::GlContext> context = zhost::GlContext::CreateCore(3, 3, &error);
  ASSERT_TRUE(context) << error;
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  ASSERT_LT(major * 10 + minor, 41) << "the driver offers OpenGL " << major << "." << minor
                                    << ": the old driver's condition is not there to test";

  const auto& lib = ztest::Plugin();
  zhost::PluginDescription info;
  ASSERT_TRUE(lib.GetInfo(&info));
  EXPECT_EQ(info.name, "Zyki Tessaglide");
  EXPECT_GT(lib.NumParameters(), 0u);

  zhost::HostFramebuffer fb(64, 36);
  const zhost::HostGlState host = zhost::PrepareHostState(fb.fbo(), 3, 2, 40, 30);
  const auto before = zhost::GlObjectCensus::Take();
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt == 0 ? "first attempt" : "second attempt");
    EXPECT_EQ(lib.Instantiate(64, 36), nullptr);
    EXPECT_EQ(zhost::GlObjectCensus::Take(), before) << zhost::GlObjectCensus::Take().Describe();
    EXPECT_EQ(zhost::CheckHostState(host), "");
  }
  zhost::PrepareHostState(0, 0, 0, 1, 1);
}

}  // namespace
