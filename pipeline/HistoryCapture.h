// Past input frames for effects that ask for them: up to four slots, captured
// at the effect's interval and handed to the main pass newest first.
#pragma once

#include "ffgl/ScreenQuad.h"
#include <cstdint>

#include "ffgl/GlShader.h"
#include "pipeline/FrameContext.h"
#include "pipeline/HistorySchedule.h"
#include "pipeline/MemorySettings.h"
#include "pipeline/MemorySizes.h"
#include "pipeline/RenderTarget.h"

namespace zyk {

class HistoryCapture {
 public:
  bool Initialise();
  // The first draw of its programs, at GL initialisation.
  void Warm(const ffglex::ScreenQuad& quad) const;
  // Captures when due and fills ctx's echo textures, ages and count (count 0
  // when the slots cannot be made). Leaves the viewport to the caller.
  void Run(FrameContext& ctx, const MemorySettings& settings);
  void Release();

 private:
  bool EnsureSlots(Size2 size, int32_t count);
  void Copy(const FrameContext& ctx, const RenderTarget& slot) const;

  ffglex::GlProgram copy_;
  RenderTarget slots_[MemorySettings::kMaxHistoryFrames];
  Size2 size_;
  HistorySchedule schedule_;
};

}  // namespace zyk
