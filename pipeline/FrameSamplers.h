// The fixed texture units of the framework samplers, the slot list of each
// program that reads them (the main program and its copies, the pre-pass, the
// state program), and the one list of a frame's textures that goes on them.
#pragma once

#include <cstdint>

#include "ffgl/DrawPath.h"
#include "ffgl/FirstDraw.h"
#include "ffgl/SamplerSlots.h"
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

// The framework switches that gate bindings: the main program's inertia,
// reveal and echo units and the motion field follow the effect's switches;
// the state and pre units are bound in a frame whose effect memory made them
// (the switches say whether it ever will, for the first draws).
struct SamplerSwitches {
  bool motionEnabled = false;
  bool genericInertia = false;
  bool motionReveal = false;
  bool echoes = false;  // effect memory keeps past frames
  bool state = false;   // GL_RGBA16F
  bool pre = false;     // the pre target, GL_RGBA16F at its usual settings
};

// The framework samplers of each program family, on their units.
ffglex::SamplerSlots MainSlots();
ffglex::SamplerSlots PreSlots();
ffglex::SamplerSlots StateSlots();

// The shape of the program's real draws into a target of that format, for
// its first draws (ffgl/FirstDraw.h).
ffglex::DrawShape FrameSamplerShape(ffglex::SamplerSlots slots, uint32_t targetFormat,
                                    const SamplerSwitches& switches);

// A frame's textures on the program's units (for the draw's description), and
// the uniforms that go with them (texel sizes, whether a texture is real).
// The main program's inertia, reveal and echo units always hold a texture
// while their switch is on: the frame's, or while it has none a stand-in of
// the same format, so that its draws bind the same kinds of texture in every
// frame.
class FrameSamplers {
 public:
  FrameSamplers(const FrameContext& ctx, ffglex::SamplerSlots slots, const SamplerSwitches& switches);

  // Puts the textures on their units in the description.
  void AddTo(ffglex::DrawDescription& d) const;
  // On the current program.
  void SetUniforms(const ffglex::GlProgram& program) const;

 private:
  bool Open(uint32_t gate) const { return (open_ & gate) != 0; }
  const FrameContext& ctx_;
  ffglex::SamplerSlots slots_;
  uint32_t open_ = 0;  // the gates open in this draw that the list has
  ffglex::TextureName textures_[16] = {};
};

}  // namespace zyk
