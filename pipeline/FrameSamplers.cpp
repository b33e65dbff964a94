#include "pipeline/FrameSamplers.h"

#include <GL/glew.h>

#include "ffgl/GlShader.h"
#include "pipeline/RenderScale.h"

namespace zyk {

namespace {

enum Gate : uint32_t {
  kGateMotion = 1u << 0,
  kGateInertia = 1u << 1,
  kGateReveal = 1u << 2,
  kGateEchoes = 1u << 3,
  kGateState = 1u << 4,
  kGatePre = 1u << 5,
};

// Which of the frame's textures a row reads.
enum FrameTexture : uint32_t {
  kInputTexture,
  kMaskTexture,
  kMotionTexture,
  kPreTexture,
  kPhysicsTexture,
  kRevealTexture,  // or its stand-in
  kStateTexture,
  kEchoTexture0,  // to 3, or the stand-in
  kInertiaTexture = kEchoTexture0 + 4,  // or its stand-in
  kFrameTextureCount,
};

constexpr ffglex::SamplerSlot Field(const char* sampler, uint32_t unit, uint32_t gate, FrameTexture source) {
  return {sampler, unit, GL_RGBA16F, kFieldGridWidth, 0, gate, source, false};
}
constexpr ffglex::SamplerSlot Picture(const char* sampler, uint32_t unit, uint32_t gate, FrameTexture source) {
  return {sampler, unit, GL_RGBA8, 0, 0, gate, source, false};
}
constexpr ffglex::SamplerSlot Echo(uint32_t i) {
  constexpr const char* kNames[4] = {"echoTex0", "echoTex1", "echoTex2", "echoTex3"};
  return Picture(kNames[i], kUnitEcho0 + i, kGateEchoes, FrameTexture(kEchoTexture0 + i));
}

// The input is the smoothed copy (GL_RGBA8) or, unsmoothed, the host's own.
constexpr ffglex::SamplerSlot kInput = {"inputTexture", kUnitInput, GL_RGBA8, 0, 0, 0, kInputTexture, true};
constexpr ffglex::SamplerSlot kMask = Field("maskField", kUnitMask, 0, kMaskTexture);
constexpr ffglex::SamplerSlot kMotion = Field("motionField", kUnitMotion, kGateMotion, kMotionTexture);
constexpr ffglex::SamplerSlot kPre = {"preTex", kUnitPre, GL_RGBA16F, 0, 0, kGatePre, kPreTexture};
constexpr ffglex::SamplerSlot kPhysics = Field("physField", kUnitPhysics, 0, kPhysicsTexture);
constexpr ffglex::SamplerSlot kReveal = Picture("revealField", kUnitReveal, kGateReveal, kRevealTexture);
constexpr ffglex::SamplerSlot kState = {"stateTex", kUnitState, GL_RGBA16F, 0, 0, kGateState, kStateTexture};
constexpr ffglex::SamplerSlot kInertia = Field("inertiaField", kUnitInertia, kGateInertia, kInertiaTexture);

// Each in the order of its units. The effect's own samplers (the brand
// hooks') may stand beside them. The pre-pass runs before its frame's state
// and pre textures exist.
constexpr ffglex::SamplerSlot kMainSlots[] = {kInput, kMask,   kMotion, kPre,    kPhysics, kReveal,
                                              kState, Echo(0), Echo(1), Echo(2), Echo(3),  kInertia};
constexpr ffglex::SamplerSlot kPreSlots[] = {kInput, kMask, kMotion, kPhysics};
constexpr ffglex::SamplerSlot kStateSlots[] = {kInput, kMask, kMotion, kPre, kPhysics, kState};

uint32_t Gates(const SamplerSwitches& s) {
  return (s.motionEnabled ? kGateMotion : 0u) | (s.genericInertia ? kGateInertia : 0u) |
         (s.motionReveal ? kGateReveal : 0u) | (s.echoes ? kGateEchoes : 0u) | (s.state ? kGateState : 0u) |
         (s.pre ? kGatePre : 0u);
}

}  // namespace

ffglex::SamplerSlots MainSlots() { return ffglex::SamplerSlots(kMainSlots, true); }
ffglex::SamplerSlots PreSlots() { return ffglex::SamplerSlots(kPreSlots, true); }
ffglex::SamplerSlots StateSlots() { return ffglex::SamplerSlots(kStateSlots, true); }

ffglex::DrawShape FrameSamplerShape(ffglex::SamplerSlots slots, uint32_t targetFormat,
                                    const SamplerSwitches& switches) {
  return ffglex::SlotShape(slots, targetFormat, Gates(switches));
}

FrameSamplers::FrameSamplers(const FrameContext& ctx, ffglex::SamplerSlots slots, const SamplerSwitches& switches)
    : ctx_(ctx), slots_(slots) {
  static_assert(sizeof textures_ / sizeof textures_[0] >= kFrameTextureCount, "a texture per row source");
  // State and pre are bound in the frames whose effect memory made them.
  SamplerSwitches frame = switches;
  frame.state = static_cast<bool>(ctx.stateTex);
  frame.pre = static_cast<bool>(ctx.preTex);
  open_ = Gates(frame) & slots.Gates();
  textures_[kInputTexture] = ctx.input;
  textures_[kMaskTexture] = ctx.maskField;
  textures_[kMotionTexture] = ctx.motionField;
  textures_[kPhysicsTexture] = ctx.physField;
  textures_[kStateTexture] = ctx.stateTex;
  textures_[kPreTexture] = ctx.preTex;
  // The low-pass, the reveal and the echoes each tell the wrapper whether
  // their texture is real (fxInertiaPre, fxRevealReady, echoCount).
  const bool lowPass = ctx.inertiaLowPass && ctx.inertiaField;
  textures_[kInertiaTexture] = lowPass ? ctx.inertiaField : ctx.standInField;
  textures_[kRevealTexture] = ctx.revealField ? ctx.revealField : ctx.standInPicture;
  for (uint32_t i = 0; i < 4; ++i) textures_[kEchoTexture0 + i] = ctx.echoCount > 0 ? ctx.echoTex[i] : ctx.standInPicture;
}

void FrameSamplers::AddTo(ffglex::DrawDescription& d) const {
  ffglex::AddSlotTextures(d, slots_, textures_, kFrameTextureCount, open_);
}

void FrameSamplers::SetUniforms(const ffglex::GlProgram& program) const {
  const FrameContext& ctx = ctx_;
  program.SetVec2("maxUV", ctx.maxU, ctx.maxV);
  program.SetVec2("fieldTexel", ctx.fieldTexelX, ctx.fieldTexelY);
  if (Open(kGateInertia)) program.SetFloat("fxInertiaPre", ctx.inertiaLowPass && ctx.inertiaField ? 1.0f : 0.0f);
  if (Open(kGateReveal)) program.SetFloat("fxRevealReady", ctx.revealField ? 1.0f : 0.0f);
  if (Open(kGateEchoes)) {
    program.SetVec4("echoAge", ctx.echoAge[0], ctx.echoAge[1], ctx.echoAge[2], ctx.echoAge[3]);
    program.SetInt("echoCount", ctx.echoCount);
  }
  if (Open(kGateState)) {
    program.SetVec2("stateTexel", 1.0f / static_cast<float>(ctx.stateWidth),
                    1.0f / static_cast<float>(ctx.stateHeight));
    program.SetFloat("stateDt", ctx.stateDt);
  }
  if (Open(kGatePre))
    program.SetVec2("preTexel", 1.0f / static_cast<float>(ctx.preWidth), 1.0f / static_cast<float>(ctx.preHeight));
}

}  // namespace zyk
