// Copies of the main program without the wrapper blocks whose gates are off this
// frame. The software renderer runs both sides of a branch even when every pixel
// takes the same side, so a switched-off look (Studio 3D, the motion reveal, the
// per-pixel inertia taps, the volume look of an effect that gates it on one
// parameter) still cost its full price per pixel. A copy compiled
// without the block gives the same pixels: the block's own uniform test would
// have skipped it. A copy is compiled in the driver's background threads from
// the first frame that asks for it; until the driver reports it linked, and for
// good when it fails, the frame draws with the full program. Without parallel
// compilation there are no copies: building one would stall the frame that
// first needs it, and building all sixteen would stall GL initialisation.
#pragma once

#include <cstdint>
#include <string>

#include "ffgl/PendingProgram.h"

namespace zyk {

// Which wrapper blocks a copy leaves out.
enum MainProgramSkip : uint32_t {
  kSkipStudio3D = 1u << 0,
  kSkipReveal = 1u << 1,
  kSkipInertia = 1u << 2,
  kSkipVolume = 1u << 3,  // vol3D returns its input (every call's amount is off)
};

class MainProgramVariants {
 public:
  static constexpr uint32_t kCount = 16;

  // The copy for this combination of skipped blocks once it is linked; its
  // compile starts at the first call. Null while it compiles, when it failed,
  // when nothing is skipped and without parallel compilation: draw the full
  // program.
  const ffglex::GlProgram* Get(uint32_t skips, const std::string& fullFragment, const char* vertexText);
  // Starts a copy's compile ahead of the first frame that needs it.
  void Start(uint32_t skips, const std::string& fullFragment, const char* vertexText);
  // Moves every started copy on by one step (once a frame), so that copies
  // asked for earlier are ready when their knobs come back and free their stages.
  void Poll();
  void Release();

  // The fragment text of a copy: the skip switches right after the version line.
  static std::string VariantText(const std::string& fullFragment, uint32_t skips);

 private:
  ffglex::PendingProgram programs_[kCount];
};

}  // namespace zyk
