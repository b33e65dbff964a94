// The test-only fixture plug-in with a chosen effect text (see tests/fixtures).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "host/PluginHost.h"

namespace ztest {

// Loads the fixture library; instances made afterwards use the named effect text.
inline std::unique_ptr<zhost::PluginLibrary> LoadFixtureEffect(const char* effect) {
  setenv("ZYKI_FIXTURE_EFFECT", effect, 1);
  std::string error;
  auto lib = zhost::PluginLibrary::Load(ZYKI_FIXTURE_PLUGIN_PATH, &error);
  EXPECT_TRUE(lib) << error;
  return lib;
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
