// What every pass of one frame needs to know, worked out once at the start of
// the frame. Most passes read it by const reference and the frame's stages
// (framework/FrameRender.cpp) fill in the texture names they return, in pass
// order, so later passes and the main pass read what earlier ones made. Three
// passes write their own results in themselves: effect memory's history
// capture (the echo textures), pre-pass (preTex) and state passes (stateTex).
// Nothing here outlives the frame.
#pragma once

#include <cstdint>

#include "ffgl/GlNames.h"
#include "pipeline/RenderScale.h"

namespace ffglex {
class ScreenQuad;
}

namespace zyk {

// A parameter read by name this frame. The one rule for every reader: a name
// that is not registered, or a value that is not a finite number, reads as
// absent, and the reader's own fallback applies.
struct ParamRead {
  float value = 0.0f;
  bool present = false;
  float Or(float fallback) const { return present ? value : fallback; }
};

// Every parameter the framework's own passes read, looked up once per frame;
// each field is named by one row of the framework's parameter table.
struct FrameParams {
  ParamRead maskSource, scope, lumaKey, edgeSmooth;
  ParamRead motionMode, motion, motionSens, motionDecay;
  ParamRead inertia, debris, material, collide, ground, delay, renderScale;
  // Read only to choose the main program's copy: Studio_3D, and the parameter
  // an effect passes as every vol3D amount (absent when it gates none).
  ParamRead studio3D, volumeGate;
};

// Where the main pass draws (chosen once, in this order of preference).
enum class MainTarget { kDirect, kScaled, kDebris };

struct FrameContext {
  // The host's side.
  int32_t viewport[4] = {0, 0, 0, 0};  // saved at the start of the frame
  ffglex::TextureName hostInput;       // the host's input texture
  int32_t inputWidth = 0, inputHeight = 0;            // the picture
  int32_t inputAllocWidth = 1, inputAllocHeight = 1;  // its allocation, each at least 1
  float maxU = 1.0f, maxV = 1.0f;
  double hostTime = 0.0;
  const ffglex::ScreenQuad* quad = nullptr;

  // Field grid.
  int32_t fieldWidth = kFieldGridWidth, fieldHeight = 16;
  float fieldTexelX = 0.0020833334f, fieldTexelY = 1.0f / 16.0f;

  // Render scale and size.
  float renderScale = 1.0f;
  int32_t renderWidth = 16, renderHeight = 16;
  bool inertiaLowPass = false;

  FrameParams params;
  float maskMode = 0.0f, lumaKey = 0.12f;
  float beatClock = 0.0f;
  // The host's beats, counted forward only (framework/BeatCounter.h).
  float beats = 0.0f;
  bool revealOn = false;

  // Frame interval: dtPrev is what passes before the measurement use; dt after it.
  float dtPrev = 1.0f / 60.0f;
  float dt = 1.0f / 60.0f;
  // Edge-smoothing rate 1 - (0.9 Edge_Smooth)^(60 dtPrev), shared by the input and field smoothing.
  float aminEdge = 1.0f;

  // The current input: the host's texture, or the smoothed copy once made.
  ffglex::TextureName input;
  bool inputSmoothed = false;

  // Textures the passes made this frame (empty when absent).
  ffglex::TextureName maskField, motionField, physField, revealField, inertiaField;
  // Bound where the main program's field or picture is absent (pipeline/StandInTextures.h).
  ffglex::TextureName standInField, standInPicture;

  // Effect memory made this frame (names empty when the feature is off or its targets are missing).
  ffglex::TextureName preTex;
  int32_t preWidth = 0, preHeight = 0;
  ffglex::TextureName stateTex;
  int32_t stateWidth = 0, stateHeight = 0;
  float stateDt = 1.0f / 60.0f;
  ffglex::TextureName echoTex[4];  // newest first; the oldest repeats
  float echoAge[4] = {0, 0, 0, 0};
  int32_t echoCount = 0;

  MainTarget mainTarget = MainTarget::kDirect;
};

}  // namespace zyk
