#include "debris/DebrisSystem.h"

#include <GL/glew.h>

#include <string>

#include <algorithm>
#include <cmath>

#include "debris/DebrisAtlas.h"
#include "debris/DebrisMaterials.h"
#include "debris/DebrisRender.h"
#include "debris/DebrisSamplers.h"
#include "debris/DebrisSimulation.h"
#include "ffgl/ScreenQuad.h"
#include "framework/shaders/AuxiliaryVertex.h"
#include "framework/shaders/DebrisAtlas.h"
#include "framework/shaders/DebrisRenderProgram.h"
#include "framework/shaders/DebrisSimulationProgram.h"
#include "pipeline/RenderScale.h"

namespace zyk {

namespace {

constexpr int kTargetCount = 10;

constexpr const char* kSimulationKey = "debris simulation";
constexpr const char* kRenderKey = "debris render";
constexpr const char* kAtlasKey = "debris atlas";
constexpr const char* kBinKey = "debris bins";
// Simulation, atlas, binning: a set, checked in this order. The drawing
// program is the material's own (the general one where that fails).
constexpr const char* kSet[] = {kSimulationKey, kAtlasKey, kBinKey};

std::string MaterialCopyKey(int row) { return "material copy " + std::to_string(row); }

}  // namespace

void DebrisSystem::StartPrograms() {
  if (builder_.Started(kSimulationKey)) return;
  builder_.Start(kSimulationKey, kAuxiliaryVS,
                 simulationOverride_.empty() ? std::string(kDebrisSimulationFS) : simulationOverride_,
                 DebrisSimulationShape());
  builder_.Start(kAtlasKey, kAuxiliaryVS, kDebrisAtlasFS, DebrisAtlasShape());
  builder_.Start(kBinKey, kAuxiliaryVS, kDebrisBinFS, DebrisBinShape());
}

bool DebrisSystem::ProgramsReady() {
  if (buildFailed_) return false;
  StartPrograms();
  // The first failure found stops the rest, and none is kept, so a later
  // frame never finds half a set.
  bool ready = true;
  for (const char* key : kSet) {
    if (builder_.Failed(key)) {
      ReleasePrograms();
      buildFailed_ = true;
      return false;
    }
    ready = ready && builder_.Ready(key);
  }
  return ready;
}

bool DebrisSystem::CopiesOffered() const { return materialCopiesEnabled_ && renderOverride_.empty(); }

std::string DebrisSystem::RenderKeyFor(int row) const {
  if (!CopiesOffered() || row < 0 || row >= kMaterialCopies) return kRenderKey;
  const std::string key = MaterialCopyKey(row);
  // A copy the driver refused falls back, for good, on the general program.
  return builder_.Failed(key) ? std::string(kRenderKey) : key;
}

const ffglex::GlProgram* DebrisSystem::RenderProgramReady(int row) {
  const std::string key = RenderKeyFor(row);
  if (!builder_.Started(key)) {
    if (key == kRenderKey)
      builder_.Start(kRenderKey, kAuxiliaryVS,
                     renderOverride_.empty() ? std::string(kDebrisRenderFS) : renderOverride_, DebrisRenderShape());
    else
      builder_.Start(key, kAuxiliaryVS, DebrisRenderTextFor(kDebrisMaterials[row]), DebrisRenderShape());
  }
  if (builder_.Failed(kRenderKey)) {
    // Neither the material's own program nor the general one: no debris.
    ReleasePrograms();
    buildFailed_ = true;
    return nullptr;
  }
  return builder_.Ready(key);
}

void DebrisSystem::ReleasePrograms() {
  for (int row = 0; row < kMaterialCopies; ++row) builder_.Forget(MaterialCopyKey(row));
  for (const char* key : kSet) builder_.Forget(key);
  builder_.Forget(kRenderKey);
  drawnRow_ = -1;
}

bool DebrisSystem::TargetsComplete() const {
  for (int c = 0; c < 2; ++c) {
    for (const RenderTarget& t : state_[c])
      if (!t.Exists()) return false;
    if (!atlas_[c].Exists()) return false;
  }
  return bins_.Exists();
}

bool DebrisSystem::MakeTargets() {
  // s0..s3 and the atlas of copy 0, then the same of copy 1.
  RenderTarget* order[kTargetCount];
  int n = 0;
  for (int c = 0; c < 2; ++c) {
    for (RenderTarget& t : state_[c]) order[n++] = &t;
    order[n++] = &atlas_[c];
  }
  for (RenderTarget* t : order) {
    const bool atlas = t == &atlas_[0] || t == &atlas_[1];
    bool made = false;
    if (failAtCreation_ > 0 && --failAtCreation_ == 0) {
      t->Release();
    } else {
      made = atlas ? t->Make(kAtlasWidth, kAtlasHeight, GL_RGBA8) : t->Make(kStateWidth, 1, GL_RGBA32F);
    }
    if (!made) {
      // Never keep part of a set: the next frame would take it for complete.
      ReleaseTargets();
      return false;
    }
  }
  // The bin grid carries nothing between frames; it follows the set so that a
  // complete set always has one.
  const bool failBins = failAtCreation_ > 0 && --failAtCreation_ == 0;
  if (failBins || !bins_.Make(kDebrisBinColumns, kDebrisBinRows, GL_RGBA32F)) {
    ReleaseTargets();
    return false;
  }
  for (RenderTarget* t : order) t->ClearTransparent();
  return true;
}

void DebrisSystem::ReleaseTargets() {
  for (int c = 0; c < 2; ++c) {
    for (RenderTarget& t : state_[c]) t.Release();
    atlas_[c].Release();
  }
  bins_.Release();
}

bool DebrisSystem::Prepare(int32_t rw, int32_t rh, int row) {
  if (rw <= 0 || rh <= 0) return false;
  const bool setReady = ProgramsReady();
  if (buildFailed_) return false;
  // The requested material once its drawing program is ready; until then the
  // material drawn so far (pieces keep flying), or before any, no debris yet.
  const ffglex::GlProgram* requested = RenderProgramReady(row);
  if (buildFailed_) return false;
  const int drawn = requested ? row : drawnRow_;
  if (!setReady || drawn < 0) return false;
  if (!effectTarget_.Acquire(rw, rh)) return false;
  if (!TargetsComplete()) {
    // Nothing or a broken set: start the pieces over from a clean, complete set.
    ReleaseTargets();
    if (!MakeTargets()) return false;
  }
  drawnRow_ = drawn;
  // A new size only changes the effect target; pieces, atlas and read index carry on.
  width_ = rw;
  height_ = rh;
  return true;
}

void DebrisSystem::Run(const FrameContext& ctx) {
  const RenderTarget* effect = effectTarget_.Target();
  if (!effect || !TargetsComplete() || width_ <= 0 || height_ <= 0 || !ctx.quad || drawnRow_ < 0) return;
  const float aspect = static_cast<float>(width_) / static_cast<float>(height_);
  const float inertia = std::clamp(ctx.params.inertia.Or(1.0f), 0.0f, 2.0f);
  ++frames_;
  clock_ = std::fmod(clock_ + ctx.dt, 4096.0f);
  const int row = drawnRow_;

  const int write = 1 - read_;
  DebrisSimulationInputs in;
  in.effect = effect->texture();
  for (int k = 0; k < kStateTextures; ++k) in.state[k] = state_[read_][k].texture();
  in.physics = ctx.physField;
  in.field = ctx.maskField;
  in.useMotion = static_cast<bool>(ctx.motionField);
  in.motion = in.useMotion ? ctx.motionField : ctx.maskField;
  DebrisStep step;
  step.dt = ctx.dt;
  step.amount = ctx.params.debris.Or(0.0f);
  step.inertia = inertia;
  step.seed = DebrisSeed(frames_);
  step.aspect = aspect;
  step.collide = ctx.params.collide.Or(1.0f);
  step.ground = ctx.params.ground.Or(1.0f);
  step.material = &kDebrisMaterials[row];
  const RenderTarget* targets[4] = {&state_[write][0], &state_[write][1], &state_[write][2], &state_[write][3]};
  RunDebrisSimulation(*builder_.Ready(kSimulationKey), targets, in, step, *ctx.quad);

  RunAtlasPass(ctx, aspect);
  read_ = write;

  RunRenderPass(ctx, aspect, row);
}

void DebrisSystem::RunAtlasPass(const FrameContext& ctx, float aspect) {
  const int write = 1 - read_;
  DebrisAtlasInputs in;
  in.effect = effectTarget_.Target()->texture();
  in.prevAtlas = atlas_[read_].texture();
  in.s0 = state_[write][0].texture();
  in.s2 = state_[write][2].texture();
  in.aspect = aspect;
  DrawDebrisAtlas(atlas_[write], *builder_.Ready(kAtlasKey), *ctx.quad, in);
}

void DebrisSystem::RunRenderPass(const FrameContext& ctx, float aspect, int row) {
  DebrisRenderInputs in;
  in.effect = effectTarget_.Target()->texture();
  in.atlas = atlas_[read_].texture();
  for (int k = 0; k < kStateTextures; ++k) in.state[k] = state_[read_][k].texture();
  in.lastDt = ctx.dt;
  in.aspect = aspect;
  in.ptime = clock_;
  in.material = &kDebrisMaterials[row];
  in.bins = bins_.texture();
  DrawDebrisBins(bins_, *builder_.Ready(kBinKey), *ctx.quad, in);
  const std::string key = RenderKeyFor(row);
  const ffglex::GlProgram* program = builder_.Ready(key);
  if (!program) return;
  if (key != kRenderKey) ++materialCopyFrames_;
  DrawDebrisRender(*program, *ctx.quad, in, ctx.viewport);
}

void DebrisSystem::Release() {
  ReleasePrograms();
  effectTarget_.Release();
  ReleaseTargets();
  width_ = height_ = 0;
  buildFailed_ = false;
}

}  // namespace zyk
