// What an effect asks of the effect memory (past frames, a feedback state, a
// reduced pre-pass), set once in its constructor and constant afterwards.
// The setters keep every value inside the range the passes can honour, so a
// careless effect gets a working frame rather than a broken one.
#pragma once

#include <cstdint>

namespace zyk {

struct MemorySettings {
  bool stateEnabled = false;
  float stateScale = 1.0f;  // state size = viewport x scale
  int32_t stateIterations = 1;

  int32_t historyFrames = 0;  // 0 = off, at most kMaxHistoryFrames
  float historyScale = 0.5f;  // history size = viewport x scale
  float historyInterval = 0.1f;  // seconds between captures

  bool preEnabled = false;
  float preScale = 0.5f;  // pre size = render size x scale, within the floors and the budget
  double prePixelBudget = 1036800.0;
  int32_t preFixedWidth = 0, preFixedHeight = 0;  // width above 0: exactly this size

  static constexpr int32_t kMaxHistoryFrames = 4;
  // State passes in one frame; more would only stall the host.
  static constexpr int32_t kMaxStateIterations = 32;
  // A fixed pre target larger than this could never be made on any driver we meet.
  static constexpr int32_t kMaxFixedSide = 16384;

  void EnableState(float scale, int32_t iterations);
  void EnableHistory(int32_t frames, float scale, float interval);
  void EnablePre(float scale, double pixelBudget, int32_t fixedWidth, int32_t fixedHeight);
};

}  // namespace zyk
