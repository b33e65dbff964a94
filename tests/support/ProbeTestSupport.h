// Shared pieces of the probe tests: a fixture holding the probe, case tables
// with expected colours, and comparison with a tolerance.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/ShaderProbe.h"

namespace zprobe {

struct Expect {
  std::string what;  // GLSL: a vec4 expression or a braced block returning vec4
  Rgba want;
  float tolerance = 1e-5f;
};

// NaN and infinities built at run time from the probeZero uniform.
inline constexpr const char* kSpecialFloats =
    "float nanF() { return uintBitsToFloat(floatBitsToUint(probeZero) | 0x7fc00000u); }\n"
    "float infF() { return uintBitsToFloat(floatBitsToUint(probeZero) | 0x7f800000u); }\n";

class ProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    probe_ = ShaderProbe::Instance(&error);
    ASSERT_NE(probe_, nullptr) << "no headless GL context: " << error;
  }

  // Runs one pixel per case and returns the pixels; fails the test on a build error.
  std::vector<Rgba> Evaluate(const std::vector<std::string>& cases, const ProbeSetup& setup,
                             const std::string& helpers = kSpecialFloats) {
    std::vector<Rgba> out;
    std::string log;
    const bool ran = probe_->Run(CasesProbe(cases, helpers), static_cast<int>(cases.size()), setup, &out, &log);
    EXPECT_TRUE(ran) << log;
    if (!ran) out.assign(cases.size(), Rgba{-9, -9, -9, -9});
    return out;
  }

  // Evaluates every row of a table in one draw and compares each pixel.
  void Check(const std::vector<Expect>& table, const ProbeSetup& setup,
             const std::string& helpers = kSpecialFloats) {
    std::vector<std::string> cases;
    for (const Expect& e : table) cases.push_back(e.what);
    const std::vector<Rgba> got = Evaluate(cases, setup, helpers);
    for (size_t i = 0; i < table.size() && i < got.size(); ++i) ExpectNear(got[i], table[i].want, table[i].tolerance, table[i].what);
  }

  static void ExpectNear(const Rgba& got, const Rgba& want, float tolerance, const std::string& what) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_TRUE(std::isfinite(got[c]) && std::fabs(got[c] - want[c]) <= tolerance)
          << what << "\n  channel " << c << ": got " << got[c] << ", want " << want[c];
    }
  }

  ShaderProbe* probe_ = nullptr;
};

}  // namespace zprobe
