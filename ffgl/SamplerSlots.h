// A program's samplers as one list: each sampler's unit, set once after the
// program links and never again, and what its real draws bind there. The
// draw's textures, that one-time setting and the first draw's look-alikes all
// read the same rows, so a unit is written in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ffgl/GlNames.h"

namespace ffglex {

class GlProgram;
struct DrawDescription;

struct SamplerSlot {
  const char* sampler;
  uint32_t unit;
  uint32_t format;        // what the real draws bind there
  int32_t width, height;  // the real size where it is fixed; 0: any
  // 0: every draw binds it; otherwise only draws whose owner opens this gate
  // (one bit), and the unit holds nothing in the others.
  uint32_t gate = 0;
  // Which of the owner's textures goes there (an index into its list).
  uint32_t source = 0;
  // Some real draws bind the host's input texture here instead.
  bool orHostInput = false;
};

// A view of one program's list, which lives as long as the program (a
// constant table).
struct SamplerSlots {
  const SamplerSlot* rows = nullptr;
  size_t count = 0;
  // The effect's own samplers may stand beside the list (its hooks bind and
  // set them); otherwise every sampler the program has must be in the list.
  bool effectMayAdd = false;

  constexpr SamplerSlots() = default;
  template <size_t N>
  constexpr SamplerSlots(const SamplerSlot (&list)[N], bool effectMayAddSamplers = false)
      : rows(list), count(N), effectMayAdd(effectMayAddSamplers) {}
  const SamplerSlot* begin() const { return rows; }
  const SamplerSlot* end() const { return rows + count; }
  bool empty() const { return count == 0; }
  // The gates some row of the list has.
  uint32_t Gates() const;
};

// What makes the list wrong for the program: two rows on one unit, a unit
// beyond the draw's, or (unless the effect may add its own) a sampler of the
// program no row places, which would read whatever unit 0 holds. A row whose
// sampler the program lacks is no fault: a copy compiled without a block, or
// a driver that optimised the sampler away, has fewer. Empty when it fits.
std::string SamplerSlotFault(const GlProgram& program, SamplerSlots slots);

// Once, right after the program links: each of its listed samplers gets its
// unit. False, with the fault written to the log as a link error, when the
// list does not fit the program; the program is then a failed one.
bool FixSamplerUnits(const GlProgram& program, SamplerSlots slots);

// Puts the textures of the rows whose gate is open (gate 0 always is) on
// their units, in the list's order: textures[row.source] each.
void AddSlotTextures(DrawDescription& d, SamplerSlots slots, const TextureName* textures, size_t textureCount,
                     uint32_t openGates = 0);

}  // namespace ffglex
