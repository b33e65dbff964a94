// Drivers the plug-in cannot run on, as the performer's read-me describes them: the plug-in
// still describes itself (that needs no GL), but no instance starts, none makes anything that
// outlives the call or leaves the host's GL state changed, every time it is asked.
//
// Two such drivers, each its own process (the GL entry points load once per process):
// - one without OpenGL 4.1: Mesa told to offer OpenGL 3.3 at most, so the context is the old
//   driver's;
// - one that offers OpenGL 4.1 but lacks one entry point the plug-in calls
//   (tests/support/MissingEntryPoint.h); the twins in tests/interface/CMakeLists.txt
//   name each in turn. Calling it would go through a null pointer.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <functional>
#include <memory>
#include <string>

#include "host/GlContext.h"
#include "host/GlObjectCensus.h"
#include "host/GlStateCheck.h"
#include "host/HostFramebuffer.h"
#include "tests/support/MissingEntryPoint.h"
#include "tests/support/TestEnvironment.h"

namespace {

// The host's own steps just before and after the first attempt.
void ExpectDescribedButNeverStarted(const std::function<void()>& beforeFirst = [] {},
                                    const std::function<void()>& afterFirst = [] {}) {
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
    if (attempt == 0) beforeFirst();
    const FFInstanceID instance = lib.Instantiate(64, 36);
    if (attempt == 0) afterFirst();
    EXPECT_EQ(instance, nullptr);
    if (instance) lib.Deinstantiate(instance);
    EXPECT_EQ(zhost::GlObjectCensus::Take(), before) << zhost::GlObjectCensus::Take().Describe();
    EXPECT_EQ(zhost::CheckHostState(host), "");
  }
  zhost::PrepareHostState(0, 0, 0, 1, 1);
}

TEST(WithoutOpenGl41, DescribesItselfButNoInstanceStarts) {
  std::string error;
  std::unique_ptr<zhost::GlContext> context = zhost::GlContext::CreateCore(3, 3, &error);
  ASSERT_TRUE(context) << error;
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  ASSERT_LT(major * 10 + minor, 41) << "the driver offers OpenGL " << major << "." << minor
                                    << ": the old driver's condition is not there to test";
  ExpectDescribedButNeverStarted();
}

TEST(WithoutAnEntryPoint, DescribesItselfButNoInstanceStarts) {
  const std::string missing = ztest::MissingEntryPoint();
  ASSERT_FALSE(missing.empty()) << "ZYKI_MISSING_ENTRY_POINT names no entry point";
  std::string error;
  std::unique_ptr<zhost::GlContext> context = zhost::GlContext::Create(&error);
  ASSERT_TRUE(context) << error;
  ExpectDescribedButNeverStarted([] { ztest::ArmMissingEntryPoint(true); },
                                 [] {
                                   ztest::ArmMissingEntryPoint(false);
                                   glewExperimental = GL_TRUE;
                                   glewInit();
                                 });
  EXPECT_GT(ztest::MissingEntryPointRefusals(), 0)
      << "nothing asked for " << missing << ": the driver that lacks it was not there to test";
}

}  // namespace
