// The host's conditions the frame tests run under, as one table: each row
// changes one thing a real host does differently from the tests' plain host
// (a tight GL_RGBA32F input into a GL_RGBA32F framebuffer, one size all along,
// every program ready when asked) and says how close to the plain host's
// picture it must stay.
#pragma once

#include <cstdint>
#include <vector>

namespace ztest {

struct HostCondition {
  const char* name;
  uint32_t outputFormat = 0x8814;  // GL_RGBA32F
  int samples = 0;                 // above 1: a multisampled framebuffer
  // The picture in the lower-left of a larger texture (Width < HardwareWidth):
  // this many texels more on each axis.
  int padWidth = 0, padHeight = 0;
  // A host that leaves the allocation unset (HardwareWidth and HardwareHeight
  // 0) on a tight texture: the picture is the whole texture.
  bool unsizedInput = false;
  // Made and drawn at this size first, then resized to the test's size.
  int fromWidth = 0, fromHeight = 0;
  // The OpenGL ES 3 context a browser's WebGL 2 stands on: every program in the ES dialect.
  bool es = false;
  // A driver that builds programs in the background: this many "not yet"
  // answers per shader and program before it reports one complete. Its frames
  // are held to the rule of programs still building (the feature's own start
  // or the old look until a program is ready), each against the frame of a
  // run whose programs are ready at once, drawn in the same look.
  int slowDriverNotYet = 0;
  // Largest difference from the plain host's pixels: the output format's rounding.
  float tolerance = 1e-6f;
};

inline std::vector<HostCondition> HostConditions() {
  std::vector<HostCondition> rows(10);
  rows[0].name = "padded_input";
  rows[0].padWidth = 36;  // a 64 x 36 picture in a 100 x 64 texture
  rows[0].padHeight = 28;
  rows[0].tolerance = 1e-4f;  // read through maxUV: within rounding of the same texel centres
  rows[1].name = "resized";
  rows[1].fromWidth = 48;  // another aspect: a new field grid too
  rows[1].fromHeight = 48;
  rows[2].name = "rgba8_output";
  rows[2].outputFormat = 0x8058;         // GL_RGBA8
  rows[2].tolerance = 0.5f / 255 + 1e-5f;  // rounded to the nearest step
  rows[3].name = "rgba16f_output";
  rows[3].outputFormat = 0x881A;  // GL_RGBA16F
  rows[3].tolerance = 1.0f / 2048 + 1e-6f;  // a step of a half float below 1
  rows[4].name = "multisampled_output";
  rows[4].outputFormat = 0x8814;  // GL_RGBA32F, four samples
  rows[4].samples = 4;
  // Interpolants of a multisampled draw may land a hair off the pixel centre:
  // a read of the plug-in's own 8-bit targets may then round the other way.
  rows[4].tolerance = 1.0f / 255 + 1e-5f;
  rows[5].name = "es_dialect";
  rows[5].es = true;
  // The same maths in the other dialect; on Mesa the studio look's lighting
  // differs by up to 1.3e-3, every other mix (the reveal's counts too) by
  // nothing above float rounding.
  rows[5].tolerance = 2e-3f;
  // The same programs, drawn later: the same pixels.
  rows[6].name = "slow_driver_1";
  rows[6].slowDriverNotYet = 1;
  rows[6].tolerance = 0;
  rows[7].name = "slow_driver_5";
  rows[7].slowDriverNotYet = 5;
  rows[7].tolerance = 0;
  rows[8].name = "slow_driver_30";
  rows[8].slowDriverNotYet = 30;
  rows[8].tolerance = 0;
  rows[9].name = "unsized_input";
  rows[9].unsizedInput = true;  // the same texels read the same way: the same pixels
  rows[9].tolerance = 0;
  return rows;
}

}  // namespace ztest
