// What the test-only fixture plug-in (tests/fixtures) does, chosen by a test
// through one environment variable, ZYKI_FIXTURE, which each instance reads
// when it is made. Shared by the tests, which write it, and the fixture, which
// reads it, so the two always agree on the syntax:
//
//   ZYKI_FIXTURE = item { ";" item }      item = key [ "=" value ]
//
// Keys (a missing key keeps its default; a flag needs no value):
//   effect=NAME             the effect text (default "good"; see the fixture's lookup);
//                           "tessaglide": the shipped effect itself, with the seams
//   memory=WORDS            effect memory: "state=SCALE,ITERATIONS history=FRAMES,SCALE,INTERVAL
//                           pre=SCALE,BUDGET,WIDTH,HEIGHT" (words optional, trailing numbers too)
//   studio                  the Studio 3D look, as the real effect asks for it
//   kind=N                  the setup's kind, which chooses the mask defaults (default 0)
//   own-motion-sens         the effect defines its own "Motion_Sens" (default 0.5) after "Gain"
//   own-delay               the effect defines its own "Delay" (default 0.25) after those
//   no-variants             no main-program copies
//   volume-gate             the Volume 3D look gated on the "Gain" parameter
//   compile-at-once         every program is ready in the frame that first asks for it
//   blit=broken  reveal=broken  physics=broken  inertia=broken  debris-simulation=broken
//                           that program's fragment text does not compile
//   debris-render=state|broken   the piece state shown in the output, or a text that does not compile
//   break-program=NAME      the named program fails to build
//   grid-fails=N            the next N field-grid allocations fail
//   debris-target-fails=N   the Nth debris target allocation fails
//   throw=update|analysis|main   an effect hook throws at that point of the frame
//
// Example: ZYKI_FIXTURE='effect=memory-sizes;memory=state=1,2 history=3 pre=0.5;studio'
#pragma once

#include <cstdlib>
#include <string>

namespace ztest {

struct FixtureOptions {
  std::string effect = "good";
  std::string memory;
  bool studio = false;
  int kind = 0;
  bool ownMotionSens = false;
  bool ownDelay = false;
  bool noVariants = false;
  bool volumeGate = false;
  bool compileAtOnce = false;
  std::string blit, reveal, physics, inertia, debrisSimulation, debrisRender;
  std::string breakProgram;
  std::string throwAt;
  int gridFails = 0;
  int debrisTargetFails = 0;

  // Sets one item by its key; false for a key the fixture does not know.
  bool Set(const std::string& key, const std::string& value) {
    const auto flag = [&](bool* b) { *b = value.empty() || value == "1"; };
    if (key == "effect") effect = value;
    else if (key == "memory") memory = value;
    else if (key == "studio") flag(&studio);
    else if (key == "kind") kind = std::atoi(value.c_str());
    else if (key == "own-motion-sens") flag(&ownMotionSens);
    else if (key == "own-delay") flag(&ownDelay);
    else if (key == "no-variants") flag(&noVariants);
    else if (key == "volume-gate") flag(&volumeGate);
    else if (key == "compile-at-once") flag(&compileAtOnce);
    else if (key == "blit") blit = value;
    else if (key == "reveal") reveal = value;
    else if (key == "physics") physics = value;
    else if (key == "inertia") inertia = value;
    else if (key == "debris-simulation") debrisSimulation = value;
    else if (key == "debris-render") debrisRender = value;
    else if (key == "break-program") breakProgram = value;
    else if (key == "throw") throwAt = value;
    else if (key == "grid-fails") gridFails = std::atoi(value.c_str());
    else if (key == "debris-target-fails") debrisTargetFails = std::atoi(value.c_str());
    else return false;
    return true;
  }

  // The ZYKI_FIXTURE value; only items that differ from the defaults.
  std::string Text() const {
    std::string t = "effect=" + effect;
    const auto item = [&](const char* key, const std::string& value) {
      if (!value.empty()) t += std::string(";") + key + "=" + value;
    };
    const auto flag = [&](const char* key, bool on) {
      if (on) t += std::string(";") + key;
    };
    item("memory", memory);
    flag("studio", studio);
    if (kind != 0) item("kind", std::to_string(kind));
    flag("own-motion-sens", ownMotionSens);
    flag("own-delay", ownDelay);
    flag("no-variants", noVariants);
    flag("volume-gate", volumeGate);
    flag("compile-at-once", compileAtOnce);
    item("blit", blit);
    item("reveal", reveal);
    item("physics", physics);
    item("inertia", inertia);
    item("debris-simulation", debrisSimulation);
    item("debris-render", debrisRender);
    item("break-program", breakProgram);
    item("throw", throwAt);
    if (gridFails != 0) item("grid-fails", std::to_string(gridFails));
    if (debrisTargetFails != 0) item("debris-target-fails", std::to_string(debrisTargetFails));
    return t;
  }

  // Reads a ZYKI_FIXTURE value (null reads as empty). An unknown key goes to
  // *unknown and stops the reading: a misspelt item must not pass unnoticed.
  static FixtureOptions Parse(const char* text, std::string* unknown) {
    FixtureOptions o;
    const std::string s = text ? text : "";
    size_t start = 0;
    while (start <= s.size()) {
      size_t end = s.find(';', start);
      if (end == std::string::npos) end = s.size();
      const std::string item = s.substr(start, end - start);
      if (!item.empty()) {
        const size_t eq = item.find('=');
        const std::string key = item.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
        if (!o.Set(key, value)) {
          if (unknown) *unknown = key;
          return o;
        }
      }
      start = end + 1;
    }
    return o;
  }
};

// The fixture of the knob sweeps: the "volume" effect with the Studio 3D look
// and its Volume 3D gated on "Gain".
inline FixtureOptions StudioVolumeFixture(bool compileAtOnce = false) {
  FixtureOptions options;
  options.effect = "volume";
  options.studio = true;
  options.volumeGate = true;
  options.compileAtOnce = compileAtOnce;
  return options;
}

}  // namespace ztest
