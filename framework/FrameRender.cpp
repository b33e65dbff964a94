// The frame, as its table of contents: every pass in its fixed order, each
// stage one member function, the timer slots between them. The passes take
// what they need from the frame context; the host's GL state around the frame
// is the kit's guard's (ffgl/HostStateGuard.h).
#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "ffgl/KitShaders.h"
#include "ffgl/DrawPath.h"
#include "framework/FXBase.h"
#include "framework/FrameworkParams.h"
#include "pipeline/BenchSlots.h"
#include "pipeline/FrameStages.h"
#include "pipeline/InputTexture.h"
#include "pipeline/MainPass.h"
#include "pipeline/PassTimer.h"
#include "pipeline/RenderScale.h"

namespace {

// The one read of a parameter in a frame.
zyk::ParamRead Read(const FXBase& fx, const std::string& name) {
  zyk::ParamRead r;
  if (auto p = fx.FindParamByName(name)) {
    r.value = p->GetValue();
    // A value that is not finite reads as absent: each reader's fallback applies.
    r.present = std::isfinite(r.value);
  }
  return r;
}

// Input-smoothing rate: 1 - (0.9 Edge_Smooth)^(60 dt_prev), in double precision.
float EdgeSmoothingRate(float edgeSmooth, float dtPrev) {
  const double base = 0.9 * static_cast<double>(std::clamp(edgeSmooth, 0.0f, 1.0f));
  return static_cast<float>(1.0 - std::pow(base, 60.0 * static_cast<double>(dtPrev)));
}

}  // namespace

zyk::FrameParams FXBase::ReadFrameParams() const {
  zyk::FrameParams p;
  for (const zyk::FrameworkParam& row : zyk::kFrameworkParams) {
    if (row.name) {
      p.*row.field = Read(*this, row.name);
    } else if (!volumeGate_.empty()) {
      p.*row.field = Read(*this, volumeGate_);
    }
  }
  return p;
}

bool FXBase::BeginFrame(const ProcessOpenGLStruct& frame, zyk::FrameContext& ctx) {
  // 0. The host's beat, counted before anything can fail the frame: time
  // passes in a failed frame too.
  beats_.Step(GetBpm(), GetBarPhase(), Clock().deltaTime, GetHostTime());
  ctx.beats = static_cast<float>(beats_.Beats());

  // 1. Input check.
  if (frame.numInputTextures < 1 || !frame.inputTextures || !frame.inputTextures[0]) return false;
  const FFGLTextureStruct& in = *frame.inputTextures[0];
  // A name that is no texture (never made, or deleted) or a texture of another
  // kind than 2D is a missing input: binding it would raise a GL error in the
  // host's context on every pass.
  if (!zyk::IsSampleable2DTexture(in.Handle, canAskTextureTarget_)) return false;

  // 2. Field grid.
  const FFGLViewportStruct& kitViewport = GetViewport();
  ctx.fieldHeight = zyk::FieldGridHeight(kitViewport.width, kitViewport.height);
  ctx.fieldTexelY = 1.0f / static_cast<float>(ctx.fieldHeight);
  zyk::FieldGridPasses passes;
  passes.mask = &mask_;
  passes.motion = motionEnabled ? &motion_ : nullptr;
  passes.physics = &physics_;
  passes.inertia = genericInertia ? &inertia_ : nullptr;
  passes.interval = &interval_;
  if (!grid_.Ensure(ctx.fieldWidth, ctx.fieldHeight, passes)) return false;

  ctx.standInField = standIns_.Field();
  ctx.standInPicture = standIns_.Picture();

  // 3. Every parameter of the frame, once; the mask mode.
  ctx.params = ReadFrameParams();
  const float maskSource = ctx.params.maskSource.Or(0.0f);
  ctx.maskMode = ctx.params.scope.present && ctx.params.scope.value < 0.5f ? 2.0f : maskSource;
  ctx.lumaKey = ctx.params.lumaKey.Or(0.12f);

  // 4. Saved viewport: the host call's guard saved it, and it is known.
  const int32_t* saved = ffglex::HostViewport();
  std::copy(saved, saved + 4, ctx.viewport);

  // 5. Performance frame start.
  perf_.FrameStart();

  // 6. Render scale and size, inertia low-pass switch, bar counter.
  ctx.renderScale = zyk::RenderScale(ctx.params.renderScale.Or(0.0f), saved[2], saved[3]);
  zyk::RenderSize(saved[2], saved[3], ctx.renderScale, &ctx.renderWidth, &ctx.renderHeight);
  ctx.inertiaLowPass =
      genericInertia && static_cast<double>(ctx.renderWidth) * static_cast<double>(ctx.renderHeight) > 4000000.0;
  const float phase = GetBarPhase();
  if (phase < lastBarPhase_ - 0.5f) barCounter_ += 1.0f;
  lastBarPhase_ = phase;
  ctx.beatClock = barCounter_ + phase;

  // The picture may be smaller than the texture that holds it; only the picture may show.
  ctx.inputWidth = static_cast<int32_t>(std::min<FFUInt32>(in.Width, 0x7fffffff));
  ctx.inputHeight = static_cast<int32_t>(std::min<FFUInt32>(in.Height, 0x7fffffff));
  // A host that leaves the allocation at 0 hands a tight texture: the picture
  // is all of it, as maxUV below takes it.
  const FFUInt32 allocWidth = in.HardwareWidth ? in.HardwareWidth : in.Width;
  const FFUInt32 allocHeight = in.HardwareHeight ? in.HardwareHeight : in.Height;
  ctx.inputAllocWidth = static_cast<int32_t>(std::clamp<FFUInt32>(allocWidth, 1, 0x7fffffff));
  ctx.inputAllocHeight = static_cast<int32_t>(std::clamp<FFUInt32>(allocHeight, 1, 0x7fffffff));
  ctx.maxU = in.HardwareWidth ? static_cast<float>(in.Width) / static_cast<float>(in.HardwareWidth) : 1.0f;
  ctx.maxV = in.HardwareHeight ? static_cast<float>(in.Height) / static_cast<float>(in.HardwareHeight) : 1.0f;
  ctx.hostInput = ctx.input = ffglex::TextureName(in.Handle);
  ctx.hostTime = GetHostTime();
  ctx.dtPrev = ctx.dt = interval_.Current();
  ctx.aminEdge = EdgeSmoothingRate(ctx.params.edgeSmooth.Or(0.8f), ctx.dtPrev);
  ctx.quad = &Quad();
  return true;
}

// Input smoothing, then the reveal, which compares the smoothing's consecutive copies.
void FXBase::RunStabStage(zyk::FrameContext& ctx) {
  ctx.revealOn = motionReveal && ctx.params.motionMode.Or(0.0f) > 0.5f && ctx.params.motion.Or(1.0f) > 0.001f;
  const zyk::SmoothedInput smoothed = inputSmoothing_.Run(ctx, ctx.aminEdge);
  if (smoothed.revealTargetsGo) reveal_.ReleaseTargets();
  if (smoothed.restartReveal) reveal_.RestartWarmup();
  lastRevealRan_ = smoothed.texture && ctx.revealOn && reveal_.Prepare(smoothed.width, smoothed.height);
  if (lastRevealRan_) reveal_.Run(ctx, smoothed.texture, smoothed.previous, smoothed.warmup);
  if (smoothed.texture) {
    ctx.input = smoothed.texture;
    ctx.inputSmoothed = true;
  }
  ctx.revealField = motionReveal ? reveal_.Newest() : ffglex::TextureName();
}

void FXBase::RunFieldStage(zyk::FrameContext& ctx) {
  ctx.maskField = mask_.Run(ctx, ctx.aminEdge);
  if (motionEnabled) ctx.motionField = motion_.Run(ctx);
  ctx.dt = interval_.Update(ctx.hostTime);
  const float inertia = ctx.params.inertia.Or(1.0f);
  ctx.physField = physics_.Run(ctx, inertia);
  if (ctx.inertiaLowPass && inertia > 0.0f && inertia_.TargetExists())
    ctx.inertiaField = inertia_.Run(ctx, ctx.physField);
  // The effect's hook finds the host's framebuffer and viewport, as after every group of passes.
  ffglex::UseHostFramebufferAndViewport();
  AfterAnalysis();
}

// Effect memory, for effects that ask for it: past frames, the pre-pass, then
// the state passes, which may read the pre-pass.
void FXBase::RunHistoryStage(zyk::FrameContext& ctx) {
  if (memory_.historyFrames > 0) history_.Run(ctx, memory_);
}

void FXBase::RunPreStage(zyk::FrameContext& ctx) {
  if (memory_.preEnabled) pre_.Run(ctx, memory_, *this, Switches());
}

void FXBase::RunStateStage(zyk::FrameContext& ctx) {
  if (memory_.stateEnabled) state_.Run(ctx, memory_, *this, Switches());
}

void FXBase::ChooseMainTarget(zyk::FrameContext& ctx) {
  const float debris = ctx.params.debris.Or(0.0f);
  const float material = std::round(ctx.params.material.Or(0.0f));
  const int row = zyk::DebrisMaterialRow(ctx.params.material.Or(0.0f), autoMaterial);
  if (material != 0.0f && debris > 0.001f && debris_.Prepare(ctx.renderWidth, ctx.renderHeight, row)) {
    ctx.mainTarget = zyk::MainTarget::kDebris;
    scaled_.NotInUse();
    return;
  }
  debris_.NotDrawn();
  if (ctx.renderScale < 0.999f && scaled_.Acquire(ctx.renderWidth, ctx.renderHeight)) {
    ctx.mainTarget = zyk::MainTarget::kScaled;
  } else {
    ctx.mainTarget = zyk::MainTarget::kDirect;
    scaled_.NotInUse();
  }
}

void FXBase::RunMainStage(const zyk::FrameContext& ctx) {
  const uint32_t skips = variantsEnabled_ ? zyk::MainProgramSkips(ctx.params, MainSwitches()) : 0;
  const ffglex::GlProgram* copy = MainProgramCopy(skips);
  if (copy) ++mainCopyDraws_;
  const ffglex::GlProgram& program = copy ? *copy : MainProgram();
  const zyk::RenderTarget* target = ctx.mainTarget == zyk::MainTarget::kDebris   ? debris_.EffectTarget()
                                    : ctx.mainTarget == zyk::MainTarget::kScaled ? scaled_.Target()
                                                                                 : nullptr;
  zyk::DrawMainPass(ctx, program, copy != nullptr, MainSwitches(), *this, target);
}

void FXBase::RunBlitStage(const zyk::FrameContext& ctx) {
  if (ctx.mainTarget != zyk::MainTarget::kScaled) return;
  scaled_.DrawBlit(ctx);
}

void FXBase::RunDebrisStage(const zyk::FrameContext& ctx) {
  if (ctx.mainTarget == zyk::MainTarget::kDebris) debris_.Run(ctx);
}

void FXBase::TimerSlot(int slot) {
  zyk::PassTimerSwitch(slot);
  zyk::BenchSlot(slot);
}

void FXBase::EndFrame(const zyk::FrameContext& ctx) {
  zyk::BenchSlot(-1);
  zyk::PassTimeReport();
  perf_.FrameEnd(ctx.viewport[2], ctx.viewport[3], ctx.renderScale);
}

FFResult FXBase::Render(ProcessOpenGLStruct* frame) {
  if (!frame) return FF_FAIL;
  // A throw part-way leaves a timer query running, and the host's own
  // glBeginQuery would then fail; like the host state, it ends on every way out.
  struct TimerQueryEnd {
    ~TimerQueryEnd() { zyk::PassTimerAbandonFrame(); }
  } timerQueryEnd;
  zyk::FrameContext ctx;
  if (!BeginFrame(*frame, ctx)) return FF_FAIL;
  WarmForTheHost(ctx);
  builder_.Poll(Quad());
  TimerSlot(zyk::kStageStab);
  RunStabStage(ctx);  // input smoothing, motion reveal
  TimerSlot(zyk::kStageFields);
  RunFieldStage(ctx);  // mask, motion, frame interval, physics, inertia low-pass
  TimerSlot(zyk::kStageHistory);
  RunHistoryStage(ctx);
  TimerSlot(zyk::kStagePre);
  RunPreStage(ctx);
  TimerSlot(zyk::kStageState);
  RunStateStage(ctx);
  TimerSlot(zyk::kStageMain);
  ChooseMainTarget(ctx);  // debris effect target, scaled target or the host's framebuffer
  lastMainTarget_ = static_cast<int>(ctx.mainTarget);
  RunMainStage(ctx);
  TimerSlot(zyk::kStageBlit);
  RunBlitStage(ctx);  // scaled target into the host's framebuffer
  TimerSlot(zyk::kStageDebris);
  RunDebrisStage(ctx);  // simulation, atlas, composite into the host's framebuffer
  EndFrame(ctx);
  return FF_SUCCESS;
}
