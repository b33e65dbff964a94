// A program's first draws: on small look-alikes of what its real draws bind,
// so that the driver generates the code the real draws use before any pass
// draws with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ffgl/HostFormats.h"
#include "ffgl/SamplerSlots.h"

namespace ffglex {

class GlProgram;
class ScreenQuad;

// A target format that stands for the host's framebuffer, whatever its format.
inline constexpr uint32_t kHostFramebufferFormat = 0;

// What a program's real draws bind: the colour format of the target and the
// format and size of the texture each sampler reads, on the unit it reads it
// from. Drivers key the code they generate on these (the software renderer
// also on whether a side is a power of two and on which units hold nothing),
// so the first draw on a small look-alike makes the code the real draw uses.
struct DrawShape {
  struct Input {
    std::string sampler;
    uint32_t format;  // 0: nothing bound, the sampler left as linked (unit 0)
    int32_t width, height;
    int32_t unit = -1;  // -1: the next unit in the program's order
    // Some real draws bind the host's input texture here instead (a pass
    // reading the input as it is when it is not smoothed): warmed with both.
    bool orHostInput = false;
  };
  uint32_t targetFormat = 0x8058;  // GL_RGBA8; kHostFramebufferFormat: the host's
  // A second destination format some real draws use (0: none), warmed too
  // when it differs from the first.
  uint32_t otherTargetFormat = 0;
  std::vector<Input> inputs;       // samplers not listed read GL_RGBA8
  // Samplers not listed are left as linked, as the real draw leaves them,
  // rather than given a GL_RGBA8 look-alike of their own.
  bool onlyListed = false;
  // The program's slot list when the shape is made from it: its samplers sat
  // on their units since link, and the first draw leaves them there.
  SamplerSlots slots;
};

// The shape of a program's real draws from its slot list: the rows whose gate
// is open (gate 0 always is) on their units, the others left unbound as the
// real draws leave them.
DrawShape SlotShape(SamplerSlots slots, uint32_t targetFormat, uint32_t openGates = 0);

// One first draw per destination and per input format the real draws use.
// Everything made for it is gone afterwards.
void FirstDraw(const GlProgram& program, const DrawShape& shape, const HostFormats& host, const ScreenQuad& quad);
// Whether some real draws bind the host's input where the shape says.
bool MayReadHostInput(const DrawShape& shape);

}  // namespace ffglex
