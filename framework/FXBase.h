// The effect framework: the parameters and switches every ZykFX effect shares,
// the assembly of its programs, and the per-frame pass sequence around the
// effect's own fragment text.
#pragma once

#include <memory>
#include <string>

#include "ffgl/QuickEffect.h"
#include "framework/ShaderAssembly.h"
#include "pipeline/FieldGrid.h"
#include "pipeline/TargetPool.h"

class FXBase : public ffglqs::Effect {
 public:
  FXBase();
  ~FXBase() override;

  // Called once by the effect's constructor, after it added its own parameters.
  void SetupEffect(const std::string& fragmentText, bool offerStudio3D, int autoMaterial, int kind);

  FFResult Initialise() override;
  FFResult Render(ProcessOpenGLStruct* frame) override;
  void Release() override;

  // Extension points for effects; empty here.
  virtual void BeforeMainDraw() {}
  virtual void AfterMainDraw() {}
  virtual void AfterAnalysis() {}
  virtual void BrandBind(uint32_t mainProgram) {}
  virtual void BrandUnbind() {}

  // Exact, case-sensitive name; the first match; empty when none.
  std::shared_ptr<ffglqs::Param> FindParamByName(const std::string& name) const { return FindParam(name); }
  // The parameter's value, or fallback when no parameter has that name.
  float ParamValue(const char* name, float fallback) const;

  // Switches, constant after setup.
  int autoMaterial = 0;
  bool motionReveal = false;
  bool motionEnabled = false;
  bool genericInertia = false;
  bool brandEnabled = false;
  bool stateEnabled = false;
  int historyFrames = 0;
  bool preEnabled = false;
  std::string preFragmentText;
  std::string stateFragmentText;
  bool offerStudio3D = false;

  // Size of the scaled target in use; 0 x 0 when the main pass draws direct.
  int32_t ScaledWidth() const { return scaledWidth_; }
  int32_t ScaledHeight() const { return scaledHeight_; }

 protected:
  // Effect-memory switches: before SetupEffect (state, pre) or GL initialisation (history).
  void EnableState() { stateEnabled = true; }
  void EnablePre() { preEnabled = true; }
  void EnableHistory(int frames) { historyFrames = frames < 0 ? 0 : (frames > 4 ? 4 : frames); }

  // Test seam: replaces the blit fragment text (a broken one proves the fallback).
  void SetBlitFragmentForTesting(std::string text) { blitFragmentOverride_ = std::move(text); }

 private:
  void AddFrameworkParameters(bool studio3D, int kind);
  // Render-scale pieces.
  bool AcquireScaledTarget(int32_t rw, int32_t rh);
  void DrawBlit();
  void DrawMainPass(uint32_t input, float maxU, float maxV, bool offscreen, int32_t rw, int32_t rh,
                    bool inertiaLowPass, float beatClock);

  ffglex::GlProgram preProgram_, stateProgram_;
  ffglex::GlProgram blitProgram_;
  bool blitFailed_ = false;
  std::string blitFragmentOverride_;

  zyk::FieldGridTargets fields_;
  zyk::PoolReference scaledRef_, debrisRef_;
  int32_t scaledWidth_ = 0, scaledHeight_ = 0;

  float barCounter_ = 0.0f;
  float lastBarPhase_ = 0.0f;
};
