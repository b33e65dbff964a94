#include "pipeline/PrePass.h"

#include <GL/glew.h>

#include "ffgl/KitShaders.h"
#include "pipeline/PassDraw.h"
#include "pipeline/RenderScale.h"
#include "pipeline/WarmUpShapes.h"

namespace zyk {

namespace {

// A fixed-size pre target carries per-cell data at full float precision.
uint32_t PreFormat(const MemorySettings& settings) { return settings.preFixedWidth > 0 ? GL_RGBA32F : GL_RGBA16F; }

}  // namespace

bool PrePass::Initialise(const std::string& kitFragment) {
  if (program_.Compile(ffglqs::kKitVertexShader, kitFragment) && ffglex::FixSamplerUnits(program_, PreSlots()))
    return true;
  program_.Release();
  return false;
}

void PrePass::Run(FrameContext& ctx, const MemorySettings& settings, const FrameHooks& hooks,
                  const SamplerSwitches& switches) {
  if (!settings.preEnabled || !program_.IsReady()) return;
  // The render height before its floor of 16 decides which line floor applies.
  const int32_t renderLines = RoundHalfAway(static_cast<float>(ctx.viewport[3]) * ctx.renderScale);
  const Size2 size = PreSize(ctx.renderWidth, ctx.renderHeight, renderLines, settings.preScale,
                             settings.prePixelBudget, settings.preFixedWidth, settings.preFixedHeight);
  if (size != size_ || !target_.Exists()) {
    // A fixed-size pre target carries per-cell data at full float precision.
    size_ = target_.Make(size.width, size.height, PreFormat(settings)) ? size : Size2{};
  }
  if (size_.width <= 0) return;

  const FrameSamplers samplers(ctx, PreSlots(), switches);
  DrawPassWithSamplers(target_, program_, *ctx.quad, samplers, [&](const ffglex::GlProgram& p) {
    hooks.SendKitUniforms(p);
    p.SetVec2("resolution", static_cast<float>(ctx.renderWidth), static_cast<float>(ctx.renderHeight));
    p.SetFloat("beatClock", ctx.beatClock);
    p.SetFloat("beats", ctx.beats);
    p.SetVec2("preTexel", 1.0f / static_cast<float>(size_.width), 1.0f / static_cast<float>(size_.height));
  });
  ctx.preTex = target_.texture();
  ctx.preWidth = size_.width;
  ctx.preHeight = size_.height;
}

void PrePass::Release() {
  program_.Release();
  target_.Release();
  size_ = Size2{};
}

void PrePass::Warm(const ffglex::ScreenQuad& quad, const MemorySettings& settings, const SamplerSwitches& switches,
                   const ffglex::HostFormats& host) const {
  ffglex::ProgramBuilder::WarmNow(program_, FrameSamplerShape(PreSlots(), PreFormat(settings), switches), quad, host);
}

}  // namespace zyk
