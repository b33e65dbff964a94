// The effect framework: the parameters and switches every ZykFX effect shares,
// the assembly of its programs, and the per-frame pass sequence around the
// effect's own fragment text (framework/FrameRender.cpp). The passes reach the
// effect object only through the frame hooks it implements.
#pragma once

#include <memory>
#include <string>
#include <tuple>

#include "debris/DebrisSystem.h"
#include "framework/BeatCounter.h"
#include "ffgl/ProgramBuilder.h"
#include "ffgl/QuickEffect.h"
#include "fields/BodyPhysics.h"
#include "fields/FrameInterval.h"
#include "fields/InertiaLowPass.h"
#include "fields/InputSmoothing.h"
#include "fields/MaskField.h"
#include "fields/MotionField.h"
#include "fields/MotionReveal.h"
#include "framework/ShaderAssembly.h"
#include "fields/FieldGrid.h"
#include "pipeline/FrameContext.h"
#include "pipeline/FrameHooks.h"
#include "pipeline/MainPass.h"
#include "pipeline/MainProgramVariants.h"
#include "pipeline/HistoryCapture.h"
#include "pipeline/MemorySettings.h"
#include "pipeline/PerfLog.h"
#include "pipeline/PrePass.h"
#include "pipeline/ScaledOutput.h"
#include "pipeline/StandInTextures.h"
#include "pipeline/StatePasses.h"

class FXBase : public ffglqs::Effect, public zyk::FrameHooks {
 public:
  FXBase();
  ~FXBase() override;

  // Called once by the effect's constructor, after it added its own parameters.
  void SetupEffect(const std::string& fragmentText, bool offerStudio3D, int autoMaterial, int kind);

  FFResult Initialise() override;
  FFResult Render(ProcessOpenGLStruct* frame) override;
  void Release() override;

  // Extension points for effects; empty here. All but AfterAnalysis are frame
  // hooks: the main pass calls them. Fixed by the framework's design: effects
  // of the family override these names, so they keep them.
  void BeforeMainDraw() override {}
  void AfterMainDraw() override {}
  virtual void AfterAnalysis() {}
  void BrandBind(uint32_t mainProgram) override {}
  void BrandUnbind() override {}
  // The frame hook that sends the kit's uniforms to the pre-pass, state and copy programs.
  void SendKitUniforms(const ffglex::GlProgram& program) const override;

  // Exact, case-sensitive name; the first match; empty when none.
  std::shared_ptr<ffglqs::Param> FindParamByName(const std::string& name) const { return FindParam(name); }
  // The parameter's value, or fallback when no parameter has that name.
  float ParamValue(const char* name, float fallback) const;

  // Switches, constant after setup. Fixed by the framework's design: effects
  // set motionReveal, genericInertia and autoMaterial by these names.
  int autoMaterial = 0;
  bool motionReveal = false;
  bool motionEnabled = false;
  bool genericInertia = false;
  bool brandEnabled = false;
  std::string preFragmentText;
  std::string stateFragmentText;
  bool offerStudio3D = false;

  // Size of the scaled target in use; 0 x 0 when the main pass draws direct.
  int32_t ScaledWidth() const { return scaled_.Width(); }
  int32_t ScaledHeight() const { return scaled_.Height(); }

  // The effect-memory settings (stateEnabled, historyFrames, preEnabled and their sizes and timing).
  const zyk::MemorySettings& Memory() const { return memory_; }

 protected:
  // Effect memory, asked for in the effect's constructor before SetupEffect
  // (names fixed by the framework's design, as the hooks above):
  // the setup builds the state and pre-pass texts only for what is on by then.
  // Values out of range are brought within the limits the passes can honour.
  // A feedback state at viewport x scale, `iterations` passes a frame.
  void EnableState(float scale = 1.0f, int iterations = 1);
  // `frames` past frames (0..4) at viewport x scale, one captured every `interval` seconds.
  void EnableHistory(int frames, float scale = 0.5f, float interval = 0.1f);
  // A reduced pre-pass at render size x scale within pixelBudget pixels, or
  // exactly fixedWidth x fixedHeight when fixedWidth is above 0.
  void EnablePre(float scale = 0.5f, double pixelBudget = 1036800.0, int fixedWidth = 0, int fixedHeight = 0);

  // The effect passes this parameter as the amount of every vol3D call it makes,
  // so frames with the parameter at 0.001 or less may use a copy of the main
  // program without the volume look's work.
  void GateVolumeLookOn(std::string parameterName) { volumeGate_ = std::move(parameterName); }

 private:
  // The test-only subclass (tests/fixtures/FXBaseTestSeams.h), over this class
  // or an effect of the family, that reaches the passes' seams; no effect sees them.
  template <class Effect>
  friend class TestSeamsOn;

  void AddFrameworkParameters(bool studio3D, int kind);

  // The frame's stages, in order (framework/FrameRender.cpp). Each timer slot
  // boundary sits between two of them.
  bool BeginFrame(const ProcessOpenGLStruct& frame, zyk::FrameContext& ctx);
  void RunStabStage(zyk::FrameContext& ctx);
  void RunFieldStage(zyk::FrameContext& ctx);
  void RunHistoryStage(zyk::FrameContext& ctx);
  void RunPreStage(zyk::FrameContext& ctx);
  void RunStateStage(zyk::FrameContext& ctx);
  void ChooseMainTarget(zyk::FrameContext& ctx);
  void RunMainStage(const zyk::FrameContext& ctx);
  void RunBlitStage(const zyk::FrameContext& ctx);
  void RunDebrisStage(const zyk::FrameContext& ctx);
  void EndFrame(const zyk::FrameContext& ctx);
  void TimerSlot(int slot);
  zyk::FrameParams ReadFrameParams() const;
  zyk::SamplerSwitches Switches() const;
  zyk::MainPassSwitches MainSwitches() const;
  // The linked copy of the main program without the skipped blocks; null when
  // the full program draws (nothing skipped, or the copy not ready).
  const ffglex::GlProgram* MainProgramCopy(uint32_t skips);
  // Starts in the background the programs the first frames are likely to need.
  void StartLikelyPrograms();
  void WarmInitialisationPrograms();
  void WarmForTheHost(const zyk::FrameContext& ctx);
  void WarmMemoryPrograms();  // effect memory's programs, where switched on
  // Every program built after GL initialisation; declared before the passes that use it.
  ffglex::ProgramBuilder builder_;
  // Copies of the main program without the wrapper blocks switched off this frame.
  zyk::MainProgramVariants mainVariants_{builder_};
  bool variantsEnabled_ = true;
  uint32_t mainCopyDraws_ = 0;
  int lastMainTarget_ = 0;
  bool lastRevealRan_ = false;
  std::string volumeGate_;
  bool BrokenForTesting(const char* program) const;
  std::string brokenProgramForTesting_;

  // The passes, in frame order.
  zyk::InputSmoothing inputSmoothing_;
  zyk::MotionReveal reveal_{builder_};
  zyk::MaskField mask_;
  zyk::MotionField motion_;
  zyk::FrameInterval interval_;
  zyk::BodyPhysics physics_;
  zyk::InertiaLowPass inertia_;
  zyk::MemorySettings memory_;
  bool setupDone_ = false;
  zyk::HistoryCapture history_;
  zyk::PrePass pre_;
  zyk::StatePasses state_;
  zyk::ScaledOutput scaled_{builder_};
  zyk::DebrisSystem debris_{builder_};
  zyk::FieldGrid grid_;
  zyk::StandInTextures standIns_;
  zyk::PerfLog perf_;
  // Every member that holds GL objects: GL release gives each of them back.
  auto GlHolders() {
    return std::tie(mainVariants_, inputSmoothing_, reveal_, mask_, motion_, physics_, inertia_, scaled_, debris_,
                    history_, pre_, state_, standIns_, perf_, builder_);
  }

  // Steps with every processed frame, whatever happens to the frame after.
  zyk::BeatCounter beats_;
  float barCounter_ = 0.0f;
  float lastBarPhase_ = 0.0f;
  bool canAskTextureTarget_ = false;  // the input check's question, known at GL set-up
};
