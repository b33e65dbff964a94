/*
 * Constant tables tie each sampler name to a texture unit, the format and size expected there, and
 * a place in the pass's texture array. The draws bind by these tables, and the shape functions
 * derive the first draws' shapes from the same rows, so the two cannot drift apart. Changing a
 * row's place means changing the matching array in the pass.
 */
#include "debris/DebrisSamplers.h"

#include <GL/glew.h>

#include "debris/DebrisRender.h"
#include "debris/DebrisSystem.h"
#include "pipeline/RenderScale.h"

namespace zyk {

namespace {

// The formats and sizes the debris passes read (the effect target is a pool
// target at the render size).
constexpr ffglex::SamplerSlot Effect(uint32_t unit) { return {"fxTex", unit, GL_RGBA8, 0, 0, 0, unit}; }
// The unit is given twice: once as the sampler's unit, once as the index into the pass's texture
// array.
constexpr ffglex::SamplerSlot State(const char* sampler, uint32_t unit) {
  return {sampler, unit, GL_RGBA32F, DebrisSystem::kStateWidth, 1, 0, unit};
}
constexpr ffglex::SamplerSlot Field(const char* sampler, uint32_t unit) {
  return {sampler, unit, GL_RGBA16F, kFieldGridWidth, 0, 0, unit};
}
constexpr ffglex::SamplerSlot Atlas(const char* sampler, uint32_t unit) {
  return {sampler, unit, GL_RGBA8, DebrisSystem::kAtlasWidth, DebrisSystem::kAtlasHeight, 0, unit};
}

// s3Tex comes last, at unit 7, not beside s2Tex; the array in RunDebrisSimulation has state[3]
// last to match.
constexpr ffglex::SamplerSlot kSimulation[] = {Effect(0),           State("s0Tex", 1),     State("s1Tex", 2),
                                               State("s2Tex", 3),   Field("physTex", 4),   Field("fieldTex", 5),
                                               Field("motionTex", 6), State("s3Tex", 7)};
constexpr ffglex::SamplerSlot kAtlas[] = {Effect(0), Atlas("prevAtlas", 1), State("s0Tex", 2), State("s2Tex", 3)};
constexpr ffglex::SamplerSlot kBins[] = {State("s0Tex", 0), State("s1Tex", 1), State("s2Tex", 2), State("s3Tex", 3)};
constexpr ffglex::SamplerSlot kRender[] = {
    Effect(0),          Atlas("atlasTex", 1), State("s0Tex", 2), State("s1Tex", 3), State("s2Tex", 4),
    State("s3Tex", 5), {"binTex", 6, GL_RGBA32F, kDebrisBinColumns, kDebrisBinRows, 0, 6}};

}  // namespace

ffglex::SamplerSlots DebrisSimulationSlots() { return kSimulation; }
ffglex::SamplerSlots DebrisAtlasSlots() { return kAtlas; }
ffglex::SamplerSlots DebrisBinSlots() { return kBins; }
ffglex::SamplerSlots DebrisRenderSlots() { return kRender; }

// The second argument is the format drawn into, matching what DebrisSystem::MakeTargets creates:
// RGBA32F for state and bins, RGBA8 for the atlas.
ffglex::DrawShape DebrisSimulationShape() { return ffglex::SlotShape(kSimulation, GL_RGBA32F); }
ffglex::DrawShape DebrisAtlasShape() { return ffglex::SlotShape(kAtlas, GL_RGBA8); }
ffglex::DrawShape DebrisBinShape() { return ffglex::SlotShape(kBins, GL_RGBA32F); }
ffglex::DrawShape DebrisRenderShape() { return ffglex::SlotShape(kRender, ffglex::kHostFramebufferFormat); }

}  // namespace zyk
