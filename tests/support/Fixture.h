// The test-only fixture plug-in with a chosen effect text and test seams
// (see tests/fixtures; the options and their syntax in FixtureOptions.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/PluginHost.h"
#include "pipeline/FrameContext.h"
#include "tests/support/FixtureOptions.h"

namespace ztest {

// Instances of the fixture made from now on do what the options say (each
// instance reads them when it is made; a loaded library needs no reload).
inline void UseFixture(const FixtureOptions& options) { setenv("ZYKI_FIXTURE", options.Text().c_str(), 1); }

// Back to the plain fixture, so that later tests start clean.
inline void ResetFixture() { unsetenv("ZYKI_FIXTURE"); }

// Loads the fixture library; instances made afterwards follow the options.
inline std::unique_ptr<zhost::PluginLibrary> LoadFixture(const FixtureOptions& options) {
  UseFixture(options);
  std::string error;
  auto lib = zhost::PluginLibrary::Load(ZYKI_FIXTURE_PLUGIN_PATH, &error);
  EXPECT_TRUE(lib) << error;
  return lib;
}

// The same with only the effect text chosen, every other option at its default.
inline std::unique_ptr<zhost::PluginLibrary> LoadFixtureEffect(const char* effect) {
  FixtureOptions options;
  options.effect = effect;
  return LoadFixture(options);
}

// How often each fast path ran in a fixture instance (see the fixture's export).
struct FastPaths {
  uint32_t mainCopy = 0, physicsPrePass = 0, debrisMaterialCopy = 0;
};

inline FastPaths FastPathsOf(const zhost::PluginLibrary& lib, FFInstanceID instance) {
  using Fn = void (*)(void*, uint32_t*);
  auto fn = reinterpret_cast<Fn>(lib.Symbol("ZykiFixtureFastPaths"));
  EXPECT_NE(fn, nullptr) << "the fixture exports no fast-path counts";
  uint32_t out[3] = {0, 0, 0};
  if (fn) fn(instance, out);
  return {out[0], out[1], out[2]};
}

// What a fixture instance's last frame drew: where the main pass drew (0 the
// host's framebuffer, 1 the scaled target, 2 the debris target) and the
// debris material row (-1: no debris), and whether the motion reveal ran.
struct FrameLook {
  int mainTarget = 0, debrisRow = -1;
  bool revealRan = false;
};

inline FrameLook FrameLookOf(const zhost::PluginLibrary& lib, FFInstanceID instance) {
  using Fn = void (*)(void*, int*);
  auto fn = reinterpret_cast<Fn>(lib.Symbol("ZykiFixtureFrameLook"));
  EXPECT_NE(fn, nullptr) << "the fixture exports no frame look";
  int out[3] = {0, -1, 0};
  if (fn) fn(instance, out);
  return {out[0], out[1], out[2] != 0};
}

// The framework's parameters as a fixture instance's next frame reads them.
inline zyk::FrameParams FrameParamsOf(const zhost::PluginLibrary& lib, FFInstanceID instance) {
  using Fn = void (*)(void*, zyk::FrameParams*);
  auto fn = reinterpret_cast<Fn>(lib.Symbol("ZykiFixtureFrameParams"));
  EXPECT_NE(fn, nullptr) << "the fixture exports no frame parameters";
  zyk::FrameParams out;
  if (fn) fn(instance, &out);
  return out;
}

// A fixture instance's frames from now on draw as while the blit builds.
inline void HoldBlit(const zhost::PluginLibrary& lib, FFInstanceID instance, bool on) {
  using Fn = void (*)(void*, int);
  auto fn = reinterpret_cast<Fn>(lib.Symbol("ZykiFixtureHoldBlit"));
  EXPECT_NE(fn, nullptr) << "the fixture cannot hold the blit";
  if (fn) fn(instance, on ? 1 : 0);
}

// A fixture instance's frames from now on draw as while the reveal's programs build.
inline void HoldReveal(const zhost::PluginLibrary& lib, FFInstanceID instance, bool on) {
  using Fn = void (*)(void*, int);
  auto fn = reinterpret_cast<Fn>(lib.Symbol("ZykiFixtureHoldReveal"));
  EXPECT_NE(fn, nullptr) << "the fixture cannot hold the reveal";
  if (fn) fn(instance, on ? 1 : 0);
}

// Programs the fixture library started building in the background and the
// driver has not finished yet (main-program and debris shape copies, the
// reveal, blit and debris programs). Frames draw their fallbacks meanwhile; a
// test that must see a copy drawn processes frames until this is 0, and the
// frame that brought it to 0 (or any later one) draws with every program it asked for.
inline int ProgramsCompiling(const zhost::PluginLibrary& lib) {
  using Count = int (*)();
  const auto count = reinterpret_cast<Count>(lib.Symbol("ZykiFixtureProgramsCompiling"));
  EXPECT_TRUE(count) << "the fixture library reports its programs";
  return count ? count() : 0;
}

}  // namespace ztest
