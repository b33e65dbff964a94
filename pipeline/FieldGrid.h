// The analysis targets on the 480-wide field grid, made together and remade
// together when the grid's height changes.
#pragma once

#include <cstdint>

#include "pipeline/RenderTarget.h"

namespace zyk {

struct FieldGridFeatures {
  bool motion = false;   // motion pair
  bool inertia = false;  // inertia low-pass target
};

struct FieldGridTargets {
  RenderTarget build, blurScratch;
  RenderTarget fieldHistory[2];
  RenderTarget motion[2];
  RenderTarget physics[2], springVelocity[2];
  RenderTarget inertia;
  int fieldNewest = 0, motionNewest = 0, physicsNewest = 0;

  // Size the targets were last made at; 0 x 0 when they must be made again.
  int32_t recordedWidth = 0, recordedHeight = 0;
  // Temporal passes ignore their history while these are above 0.
  int fieldWarmup = 0, motionWarmup = 0, physicsWarmup = 0;
  double lastPhysicsTime = -1.0;

  // Makes (or keeps) every target of the enabled features at w x h.
  bool Ensure(int32_t w, int32_t h, const FieldGridFeatures& features);
  void Release();
};

}  // namespace zyk
