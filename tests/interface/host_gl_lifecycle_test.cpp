// Instantiation in GL and its undoing: programs compile in a real context,
// everything made is given back, and effects that do not compile fail cleanly.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/GlObjectCensus.h"
#include "host/GlStateCheck.h"
#include "host/HostFramebuffer.h"
#include "tests/support/Fixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Creates and releases plug-in instances in a real GL context and checks that nothing stays
// behind. Most tests take a census of GL objects, instantiate, release or fail, and then expect
// the second census to equal the first. The broken fixtures also need the shader error on standard
// output, which is captured only around the instantiation. The context has to be current before a
// census or an instantiation, except where its absence is the subject.
TEST(GlLifecycle, InstantiateTwiceAndGiveEverythingBack) {
  ztest::Context();
  const auto& lib = ztest::Plugin();
  const auto before = zhost::GlObjectCensus::Take();
  FFInstanceID a = lib.Instantiate(320, 180);
  ASSERT_NE(a, nullptr);
  const auto withOne = zhost::GlObjectCensus::Take();
  // Lower bounds are enough here, since the number of programs an instance builds may change.
  EXPECT_GE(withOne.programs, before.programs + 1);
  EXPECT_GE(withOne.vertexArrays, before.vertexArrays + 1);
  // The second instance is made while the first lives and outlasts it, so releasing a must leave b
  // releasable.
  FFInstanceID b = lib.Instantiate(320, 180);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(lib.Deinstantiate(a), FF_SUCCESS);
  EXPECT_EQ(lib.Deinstantiate(b), FF_SUCCESS);
  EXPECT_EQ(zhost::GlObjectCensus::Take(), before) << zhost::GlObjectCensus::Take().Describe();
}

// Takes the context away for a single instantiation, then restores it and shows that the failed
// attempt does not spoil the next.
TEST(GlLifecycle, NoContextMeansFailureNotACrash) {
  auto& ctx = ztest::Context();
  ctx.ReleaseCurrent();
  const auto& lib = ztest::Plugin();
  FFGLViewportStruct vp{0, 0, 64, 64};
  FFMixed r = lib.Call(FF_INSTANTIATE_GL, FFMixedFromPointer(&vp));
  // The raw call reports failure as the value FF_FAIL inside the pointer, not as null, so the
  // pointer is compared as an integer.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(r.PointerValue), uintptr_t{FF_FAIL});
  // The check above is an EXPECT, so this line is reached even when it fails and the following
  // tests get their context back.
  ctx.MakeCurrent();
  FFInstanceID later = lib.Instantiate(64, 64);
  EXPECT_NE(later, nullptr) << "a call with a context still succeeds afterwards";
  if (later) lib.Deinstantiate(later);
}

TEST(GlLifecycle, InstantiateAndReleaseLeaveTheHostStateAlone) {
  ztest::Context();
  const auto& lib = ztest::Plugin();
  zhost::HostFramebuffer fb(48, 32);
  // The offset viewport, 40 x 30 at (3, 2), fits the 48 x 32 framebuffer but differs from its full
  // size, so a plug-in that resets the viewport to the whole output is noticed.
  const zhost::HostGlState host = zhost::PrepareHostState(fb.fbo(), 3, 2, 40, 30);
  FFInstanceID i = lib.Instantiate(48, 32);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(zhost::CheckHostState(host), "") << "after instantiation";
  EXPECT_EQ(lib.Deinstantiate(i), FF_SUCCESS);
  EXPECT_EQ(zhost::CheckHostState(host), "") << "after de-instantiation";
  // Moves the host state to framebuffer 0 while fb still exists, so that later tests do not start
  // from its binding.
  zhost::PrepareHostState(0, 0, 0, 1, 1);
}

struct BrokenCase {
  const char* effect;
};

class BrokenEffects : public ::testing::TestWithParam<BrokenCase> {};

// Runs once per effect text that cannot compile. The census is taken after loading the fixture, so
// it covers only what the failed instantiation made and had to give back.
TEST_P(BrokenEffects, InstantiationFailsWithNothingLeft) {
  ztest::Context();
  auto fixture = ztest::LoadFixtureEffect(GetParam().effect);
  ASSERT_TRUE(fixture);
  const auto before = zhost::GlObjectCensus::Take();
  testing::internal::CaptureStdout();
  FFGLViewportStruct vp{0, 0, 64, 64};
  FFMixed r = fixture->Call(FF_INSTANTIATE_GL, FFMixedFromPointer(&vp));
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(r.PointerValue), uintptr_t{FF_FAIL});
  EXPECT_NE(log.find("Fragment Shader error:"), std::string::npos) << log;
  EXPECT_EQ(zhost::GlObjectCensus::Take(), before) << zhost::GlObjectCensus::Take().Describe();
  fixture->Deinitialise();
}

INSTANTIATE_TEST_SUITE_P(Texts, BrokenEffects,
                         ::testing::Values(BrokenCase{"nomain"}, BrokenCase{"blankmain"}, BrokenCase{"voidmain"},
                                           BrokenCase{"twomains"}, BrokenCase{"logvec2"},
                                           BrokenCase{"normalizefloat"}),
                         [](const auto& info) { return std::string(info.param.effect); });

// Every auxiliary program compiled at instantiation fails it cleanly: the log on
// standard output, every object made before it given back.
class BrokenAuxiliaryPrograms : public ::testing::TestWithParam<const char*> {};

// Here the effect stays as the options have it and one named helper program is broken instead. The
// later that program is built, the more finished objects the failure has to release.
TEST_P(BrokenAuxiliaryPrograms, FailTheInstantiationWithNothingLeft) {
  ztest::Context();
  ztest::FixtureOptions options;
  options.breakProgram = GetParam();
  auto fixture = ztest::LoadFixture(options);
  ASSERT_TRUE(fixture);
  const auto before = zhost::GlObjectCensus::Take();
  testing::internal::CaptureStdout();
  FFInstanceID i = fixture->Instantiate(64, 64);
  const std::string log = testing::internal::GetCapturedStdout();
  // The options must last through the instantiation and are cleared before the checks, so that
  // they do not carry over to later fixtures.
  ztest::ResetFixture();
  EXPECT_EQ(i, nullptr);
  EXPECT_NE(log.find("Fragment Shader error:"), std::string::npos) << log;
  EXPECT_EQ(zhost::GlObjectCensus::Take(), before) << zhost::GlObjectCensus::Take().Describe();
  fixture->Deinitialise();
}

INSTANTIATE_TEST_SUITE_P(InOrder, BrokenAuxiliaryPrograms,
                         ::testing::Values("mask build", "field blur", "motion", "physics", "input smoothing",
                                           "field smoothing", "inertia low-pass"),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so "inertia
                           // low-pass" becomes "inertia_low_pass".
                           std::string n = info.param;
                           for (char& c : n)
                             if (c == ' ' || c == '-') c = '_';
                           return n;
                         });

// The counterpart to the broken cases: a fixture loaded the same way does instantiate, so their
// failures come from the broken text and not from the loading.
TEST(GoodFixture, CompilesAndReleases) {
  ztest::Context();
  auto fixture = ztest::LoadFixtureEffect("good");
  ASSERT_TRUE(fixture);
  const auto before = zhost::GlObjectCensus::Take();
  FFInstanceID i = fixture->Instantiate(64, 64);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(fixture->Deinstantiate(i), FF_SUCCESS);
  EXPECT_EQ(zhost::GlObjectCensus::Take(), before);
}

}  // namespace
