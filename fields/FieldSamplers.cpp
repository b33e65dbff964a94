/*
 * Keeps one constant table per analysis program, naming for each sampler its texture unit and the
 * format expected there. A pass uses its table twice: to fix the program's units after compiling,
 * and to draw with its texture array. The order of rows and the order of that array must therefore
 * change together.
 */
#include "fields/FieldSamplers.h"

#include <GL/glew.h>

#include "pipeline/RenderScale.h"

namespace zyk {

namespace {

// A field-grid texture, and a picture of any size (most inputs are not
// powers of two).
constexpr ffglex::SamplerSlot Field(const char* sampler, uint32_t unit) {
  // The unit is given twice, as the sampler's unit and as the row's source: Field("physTex", 1)
  // takes the second texture of the pass's array.
  return {sampler, unit, GL_RGBA16F, kFieldGridWidth, 0, 0, unit};
}
constexpr ffglex::SamplerSlot Picture(const char* sampler, uint32_t unit) {
  return {sampler, unit, GL_RGBA8, 0, 0, 0, unit};
}

constexpr ffglex::SamplerSlot kMaskBuild[] = {Picture("inputTexture", 0)};
constexpr ffglex::SamplerSlot kFieldBlur[] = {Field("src", 0)};
constexpr ffglex::SamplerSlot kFieldSmooth[] = {Field("curTex", 0), Field("prevTex", 1)};
constexpr ffglex::SamplerSlot kInputSmoothing[] = {Picture("inputTexture", 0), Picture("prevTex", 1)};
constexpr ffglex::SamplerSlot kMotion[] = {Picture("inputTexture", 0), Field("prevTex", 1)};
constexpr ffglex::SamplerSlot kRevealChange[] = {Picture("curTex", 0), Picture("prevTex", 1)};
// Written out because the change marks are GL_R8, which neither helper produces.
constexpr ffglex::SamplerSlot kReveal[] = {{"changeTex", 0, GL_R8, 0, 0, 0, 0}, Picture("histTex", 1)};
constexpr ffglex::SamplerSlot kPhysics[] = {Field("fieldTex", 0), Field("physTex", 1), Field("physVTex", 2)};
// The signalTex row is written out for its GL_RGBA32F format, matching how BodyPhysics makes
// signal_.
constexpr ffglex::SamplerSlot kPhysicsStep[] = {Field("fieldTex", 0), Field("physTex", 1), Field("physVTex", 2),
                                                {"signalTex", 3, GL_RGBA32F, kFieldGridWidth, 0, 0, 3},
                                                Field("spreadTex", 4)};
// Units 1 and 2 are swapped against kPhysics. Both textures have the same format, so GL would
// report no error if a pass bound them in the other order.
constexpr ffglex::SamplerSlot kPhysicsSignal[] = {Field("fieldTex", 0), Field("physVTex", 1), Field("physTex", 2)};
constexpr ffglex::SamplerSlot kInertia[] = {Field("physTex", 0)};

}  // namespace

ffglex::SamplerSlots MaskBuildSlots() { return kMaskBuild; }
ffglex::SamplerSlots FieldBlurSlots() { return kFieldBlur; }
ffglex::SamplerSlots FieldSmoothSlots() { return kFieldSmooth; }
ffglex::SamplerSlots InputSmoothingSlots() { return kInputSmoothing; }
ffglex::SamplerSlots MotionSlots() { return kMotion; }
ffglex::SamplerSlots RevealChangeSlots() { return kRevealChange; }
ffglex::SamplerSlots RevealSlots() { return kReveal; }
ffglex::SamplerSlots PhysicsSlots() { return kPhysics; }
ffglex::SamplerSlots PhysicsStepSlots() { return kPhysicsStep; }
ffglex::SamplerSlots PhysicsSignalSlots() { return kPhysicsSignal; }
ffglex::SamplerSlots InertiaSlots() { return kInertia; }

}  // namespace zyk
