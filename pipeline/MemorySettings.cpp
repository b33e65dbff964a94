#include "pipeline/MemorySettings.h"

#include <algorithm>
#include <cmath>

namespace zyk {

namespace {

// A scale that is not a number keeps the setting's default; others stay within 0..max.
float SaneScale(float scale, float fallback, float max) {
  if (!std::isfinite(scale)) return fallback;
  return std::clamp(scale, 0.0f, max);
}

}  // namespace

void MemorySettings::EnableState(float scale, int32_t iterations) {
  stateEnabled = true;
  // Above 1 the state is only capped by its pixel limit; 16 keeps the arithmetic finite.
  stateScale = SaneScale(scale, 1.0f, 16.0f);
  stateIterations = std::clamp<int32_t>(iterations, 1, kMaxStateIterations);
}

void MemorySettings::EnableHistory(int32_t frames, float scale, float interval) {
  historyFrames = std::clamp<int32_t>(frames, 0, kMaxHistoryFrames);
  historyScale = SaneScale(scale, 0.5f, 16.0f);
  historyInterval = std::isfinite(interval) ? std::max(0.0f, interval) : 0.1f;
}

void MemorySettings::EnablePre(float scale, double pixelBudget, int32_t fixedWidth, int32_t fixedHeight) {
  preEnabled = true;
  // The pre-pass is the reduced part of the picture: never larger than the render.
  preScale = SaneScale(scale, 0.5f, 1.0f);
  prePixelBudget = std::isfinite(pixelBudget) ? pixelBudget : 1036800.0;
  if (fixedWidth > 0) {
    preFixedWidth = std::clamp<int32_t>(fixedWidth, 8, kMaxFixedSide);
    preFixedHeight = std::clamp<int32_t>(fixedHeight, 8, kMaxFixedSide);
  } else {
    preFixedWidth = preFixedHeight = 0;
  }
}

}  // namespace zyk
