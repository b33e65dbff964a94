#include "pipeline/HistoryCapture.h"

#include <GL/glew.h>

#include <algorithm>

#include "ffgl/ProgramBuilder.h"
#include "framework/shaders/AuxiliaryVertex.h"
#include "framework/shaders/HistoryCopy.h"
#include "pipeline/CopySamplers.h"
#include "pipeline/PassDraw.h"

namespace zyk {

bool HistoryCapture::Initialise() {
  return copy_.Compile(kAuxiliaryVS, kHistoryCopyFS) && ffglex::FixSamplerUnits(copy_, HistoryCopySlots());
}

bool HistoryCapture::EnsureSlots(Size2 size, int32_t count) {
  if (size == size_ && slots_[0].Exists()) return false;
  for (RenderTarget& slot : slots_) slot.Release();
  for (int32_t i = 0; i < count; ++i) {
    if (!slots_[i].Make(size.width, size.height, GL_RGBA8)) {
      for (RenderTarget& slot : slots_) slot.Release();
      size_ = Size2{};
      return false;
    }
  }
  size_ = size;
  return true;
}

void HistoryCapture::Copy(const FrameContext& ctx, const RenderTarget& slot) const {
  const ffglex::TextureName textures[] = {ctx.input};
  DrawPass(slot, copy_, HistoryCopySlots(), textures, *ctx.quad, [&](const ffglex::GlProgram& p) {
    p.SetVec2("maxUV", ctx.maxU, ctx.maxV);
  });
}

void HistoryCapture::Run(FrameContext& ctx, const MemorySettings& settings) {
  const int32_t n = std::min(settings.historyFrames, MemorySettings::kMaxHistoryFrames);
  if (n <= 0 || !copy_.IsReady()) return;
  const bool justMade =
      EnsureSlots(CappedMemorySize(ctx.viewport[2], ctx.viewport[3], settings.historyScale), n);
  if (size_.width <= 0) return;

  // An effect's own Delay parameter sets the interval, never below 20 ms.
  const double interval =
      ctx.params.delay.present ? std::max(0.02, static_cast<double>(ctx.params.delay.value))
                               : static_cast<double>(settings.historyInterval);
  const int32_t writeSlot = schedule_.WriteIndex() % n;
  switch (schedule_.Advance(ctx.hostTime, interval, justMade, n)) {
    case HistorySchedule::Capture::kAll:
      for (int32_t i = 0; i < n; ++i) Copy(ctx, slots_[i]);
      break;
    case HistorySchedule::Capture::kOne:
      Copy(ctx, slots_[writeSlot]);
      break;
    case HistorySchedule::Capture::kNone:
      break;
  }

  for (int32_t i = 0; i < 4; ++i) {
    const int32_t slot = schedule_.Newest(i, n);
    ctx.echoTex[i] = slots_[slot].texture();
    ctx.echoAge[i] = schedule_.Age(slot, ctx.hostTime);
  }
  ctx.echoCount = n;
}

void HistoryCapture::Release() {
  copy_.Release();
  for (RenderTarget& slot : slots_) slot.Release();
  size_ = Size2{};
  schedule_.Reset();
}

void HistoryCapture::Warm(const ffglex::ScreenQuad& quad) const {
  ffglex::ProgramBuilder::WarmNow(copy_, ffglex::SlotShape(HistoryCopySlots(), GL_RGBA8), quad);
}

}  // namespace zyk
