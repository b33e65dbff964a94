// Copies of the main program without the wrapper blocks whose gates are off this
// frame. The software renderer runs both sides of a branch even when every pixel
// takes the same side, so a switched-off look (Studio 3D, the motion reveal, the
// per-pixel inertia taps, the volume look of an effect that gates it on one
// parameter) still cost its full price per pixel. A copy compiled
// without the block gives the same pixels: the block's own uniform test would
// have skipped it. Copies are compiled on first need; one that fails to compile
// is not retried and the frame uses the full program.
#pragma once

#include <cstdint>
#include <string>

#include "ffgl/GlShader.h"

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

  // The program for this combination of skipped blocks, compiled now if needed
  // from the full fragment text; null when the full program must be used.
  const ffglex::GlProgram* Get(uint32_t skips, const std::string& fullFragment, const char* vertexText);
  void Release();

  // The fragment text of a copy: the skip switches right after the version line.
  static std::string VariantText(const std::string& fullFragment, uint32_t skips);

 private:
  ffglex::GlProgram programs_[kCount];
  bool failed_[kCount] = {};
};

}  // namespace zyk
