// The fixed texture units of the framework samplers, and the one binder that
// puts a frame's textures on them for the main, pre-pass and state programs.
#pragma once

#include <cstdint>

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
};

// Binds the framework samplers of the role on their units and sets the sampler
// uniforms (and the texel sizes that go with them) on the bound program; a
// sampler uniform is set only when its texture is bound. The destructor binds
// texture 0 on every unit it used, in the frame's fixed order, and leaves unit 0
// active. The program must be bound for the binder's whole life.
class ScopedFrameSamplers {
 public:
  ScopedFrameSamplers(const ffglex::GlProgram& program, const FrameContext& ctx, SamplerRole role,
                      const SamplerSwitches& switches);
  ~ScopedFrameSamplers();
  ScopedFrameSamplers(const ScopedFrameSamplers&) = delete;
  ScopedFrameSamplers& operator=(const ScopedFrameSamplers&) = delete;

  bool Bound(uint32_t unit) const { return (bound_ >> unit) & 1u; }

 private:
  void Bind(uint32_t unit, uint32_t texture);
  uint32_t bound_ = 0;  // one bit per unit
};

}  // namespace zyk
