// The debris layer: pieces that break off the moving subject, simulated and
// drawn on the GPU over the effect picture. Prepare makes what a debris frame
// needs; the main pass then draws into the debris effect target and Run
// simulates, carries the atlas and composites into the host's framebuffer.
// Owns the debris programs (simulation, drawing, atlas, and the binning that
// spares the drawing a visit to every piece at every pixel), the pool reference
// of the effect target, the eight state targets, the two atlas targets and the
// bin grid, and the counters that survive a release (read index, frame count,
// debris clock).
#pragma once

#include <cstdint>
#include <string>

#include "debris/DebrisMaterials.h"
#include "ffgl/ProgramBuilder.h"
#include "pipeline/FrameContext.h"
#include "pipeline/RenderTarget.h"
#include "pipeline/TargetPool.h"

namespace zyk {

class DebrisSystem {
 public:
  static constexpr int kStateTextures = 4;
  static constexpr int kAtlasWidth = 384, kAtlasHeight = 256;
  static constexpr int kStateWidth = 96;  // pieces, one a texel

  explicit DebrisSystem(ffglex::ProgramBuilder& builder) : builder_(builder) {}
  DebrisSystem(const DebrisSystem&) = delete;
  DebrisSystem& operator=(const DebrisSystem&) = delete;

  // Makes what a debris frame at rw x rh of material row needs; false when
  // debris cannot run this frame (the frame then takes its ordinary path: no
  // piece is born yet), also while the debris programs build after the first
  // frame that asked. A new row is drawn once its program is ready; the row
  // drawn so far carries on until then.
  bool Prepare(int32_t rw, int32_t rh, int row);
  // The target the main pass draws into in a debris frame (after Prepare).
  const RenderTarget* EffectTarget() const { return effectTarget_.Target(); }
  // Simulation, atlas and composite into the framebuffer bound at the saved
  // viewport, with the material row Prepare chose.
  void Run(const FrameContext& ctx);
  // A frame without debris: the next one that asks starts from no pieces
  // drawn, so a material still building shows no debris rather than an
  // older one.
  void NotDrawn() { drawnRow_ = -1; }
  // The material row drawn (-1 before the first debris frame).
  int DrawnRow() const { return drawnRow_; }
  void Release();

  // For diagnostics and tests.
  uint32_t FrameCount() const { return frames_; }
  float Clock() const { return clock_; }
  int ReadIndex() const { return read_; }
  bool BuildFailed() const { return buildFailed_; }
  bool TargetsComplete() const;
  // Texture of state texture k (0..3) in copy c (0..1); empty when absent.
  ffglex::TextureName StateTexture(int copy, int k) const { return state_[copy & 1][k & 3].texture(); }
  ffglex::TextureName AtlasTexture(int copy) const { return atlas_[copy & 1].texture(); }

  // Test seams: replace a program's fragment text before it is built.
  void OverrideSimulationFragmentForTesting(std::string text) { simulationOverride_ = std::move(text); }
  void OverrideRenderFragmentForTesting(std::string text) { renderOverride_ = std::move(text); }
  // Test seam: every frame draws with the general program.
  void DisableMaterialCopiesForTesting() { materialCopiesEnabled_ = false; }
  // Frames drawn with a program built for their material (for the tests'
  // proof that the copies drew).
  uint32_t MaterialCopyFrames() const { return materialCopyFrames_; }
  // Test seam: the nth target creation from now (1 = the next) fails, once.
  void FailTargetCreationForTesting(int nth) { failAtCreation_ = nth; }

 private:
  // Starts the programs at the first call; true once the three are ready.
  bool ProgramsReady();
  void StartPrograms();
  void ReleasePrograms();
  bool MakeTargets();
  void ReleaseTargets();
  void RunAtlasPass(const FrameContext& ctx, float aspect);
  void RunRenderPass(const FrameContext& ctx, float aspect, int row);

  ffglex::ProgramBuilder& builder_;
  // The drawing program built for one material row, from the first frame
  // that asks for the material; the general program (all ten materials) only
  // where the copy failed or copies are off, started then.
  bool CopiesOffered() const;
  std::string RenderKeyFor(int row) const;
  // Starts the row's drawing program; null until it has had its first draw.
  const ffglex::GlProgram* RenderProgramReady(int row);
  static constexpr int kMaterialCopies = kDebrisMaterialCount;
  uint32_t materialCopyFrames_ = 0;
  bool buildFailed_ = false;
  PoolReference effectTarget_;
  RenderTarget state_[2][kStateTextures];  // [copy][s0..s3]
  RenderTarget atlas_[2];
  RenderTarget bins_;  // made after the ten, rebuilt every frame
  int read_ = 0;
  int drawnRow_ = -1;
  int32_t width_ = 0, height_ = 0;
  uint32_t frames_ = 0;
  float clock_ = 0.0f;

  std::string simulationOverride_, renderOverride_;
  int failAtCreation_ = 0;
  bool materialCopiesEnabled_ = true;
};

}  // namespace zyk
