// Copies of the main program without the wrapper blocks whose gates are off this
// frame. The software renderer runs both sides of a branch even when every pixel
// takes the same side, so a switched-off look (Studio 3D, the motion reveal, the
// per-pixel inertia taps, the volume look of an effect that gates it on one
// parameter) still cost its full price per pixel. A copy compiled
// without the block gives the same pixels: the block's own uniform test would
// have skipped it. The copies' texts are made here and nowhere else, from the
// full program's text; the instance's program builder builds each from the
// first frame that asks for it. Until it is ready, and for good when it fails,
// the frame draws with the full program. Where the context cannot compile in
// the background there are no copies: building one would stall the frame that
// first needs it, and building all sixteen would stall GL initialisation.
#pragma once

#include <cstdint>
#include <string>

#include "ffgl/ProgramBuilder.h"
#include "pipeline/WarmUpShapes.h"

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

  explicit MainProgramVariants(ffglex::ProgramBuilder& builder) : builder_(builder) {}
  MainProgramVariants(const MainProgramVariants&) = delete;
  MainProgramVariants& operator=(const MainProgramVariants&) = delete;

  // At GL initialisation, after the builder's: the full program's texts, which
  // every copy is made from. Without background compiling there are no copies.
  void Initialise(std::string fullFragment, std::string vertexText, SamplerSwitches bound = {});
  // The copy for this combination of skipped blocks once it is ready; its
  // build starts at the first call. Null while it builds, when it failed,
  // when nothing is skipped and without copies: draw the full program.
  const ffglex::GlProgram* Get(uint32_t skips);
  // Starts a copy's build ahead of the first frame that needs it.
  void Start(uint32_t skips);
  void Release();

  // The fragment text of a copy: the skip switches right after the version line.
  static std::string VariantText(const std::string& fullFragment, uint32_t skips);

 private:
  bool Offered(uint32_t skips) const;

  ffglex::ProgramBuilder& builder_;
  std::string fullFragment_, vertexText_;
  SamplerSwitches bound_;
};

}  // namespace zyk
