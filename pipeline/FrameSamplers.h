// The fixed texture units of the framework samplers, and the one list that
// puts a frame's textures on them for the main, pre-pass and state programs.
#pragma once

#include <cstdint>

#include "ffgl/DrawPath.h"
#include "pipeline/FrameContext.h"

namespace ffglex {
class GlProgram;
}

namespace zyk {

enum TextureUnit : uint32_t {
  kUnitInput = 0,
  kUnitMask = 1,
  kUnitMotion = 3,
  kUnitPre = 4,
  kUnitPhysics = 5,
  kUnitReveal = 6,
  kUnitState = 8,
  kUnitEcho0 = 9,  // to 12
  kUnitInertia = 15,
};

// Which program the samplers are for: each reads a different subset.
enum class SamplerRole { kMain, kPre, kState };

// The framework switches that gate bindings.
struct SamplerSwitches {
  bool motionEnabled = false;
  bool genericInertia = false;
  bool motionReveal = false;
  bool echoes = false;  // effect memory keeps past frames
};

// The framework samplers of the role: which of the frame's textures go on
// which units (for the draw's description), and the sampler uniforms (and the
// texel sizes that go with them) for its program. A sampler uniform is set
// only when its texture is bound. The main program's inertia, reveal and echo
// units always hold a texture: the frame's, or while it has none a stand-in
// of the same format, so that its draws bind the same kinds of texture in
// every frame.
class FrameSamplers {
 public:
  FrameSamplers(const FrameContext& ctx, SamplerRole role, const SamplerSwitches& switches);

  // Puts the textures on their units in the description.
  void AddTo(ffglex::DrawDescription& d) const;
  // On the current program.
  void SetUniforms(const ffglex::GlProgram& program) const;

  bool Bound(uint32_t unit) const { return (bound_ >> unit) & 1u; }

 private:
  void Bind(uint32_t unit, ffglex::TextureName texture);
  const FrameContext& ctx_;
  SamplerRole role_;
  SamplerSwitches switches_;
  uint32_t bound_ = 0;  // one bit per unit
  ffglex::TextureName textures_[ffglex::kFrameworkUnits] = {};
};

}  // namespace zyk
