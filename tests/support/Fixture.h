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

}  // namespace ztest
