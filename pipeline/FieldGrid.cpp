#include "pipeline/FieldGrid.h"

#include <GL/glew.h>

namespace zyk {

namespace {

bool MakeCleared(RenderTarget& t, int32_t w, int32_t h) {
  if (!t.Make(w, h, GL_RGBA16F)) return false;
  t.ClearTransparent();
  return true;
}

}  // namespace

bool FieldGridTargets::Ensure(int32_t w, int32_t h, const FieldGridFeatures& features) {
  if (recordedWidth == w && recordedHeight == h && build.Exists() && blurScratch.Exists()) return true;
  // Until every step succeeds the next frame must start over.
  recordedWidth = recordedHeight = 0;

  if (!build.Make(w, h, GL_RGBA16F) || !blurScratch.Make(w, h, GL_RGBA16F)) return false;
  // The main program samples the mask and inertia fields whatever filled them,
  // so they start empty rather than with whatever the driver left in memory.
  if (!MakeCleared(fieldHistory[0], w, h) || !MakeCleared(fieldHistory[1], w, h)) return false;
  fieldWarmup = 2;

  if (features.motion) {
    if (!MakeCleared(motion[0], w, h) || !MakeCleared(motion[1], w, h)) return false;
    motionWarmup = 2;
  }

  for (int i = 0; i < 2; ++i) {
    if (!physics[i].Make(w, h, GL_RGBA16F) || !springVelocity[i].Make(w, h, GL_RGBA16F)) return false;
    if (i == 0 && features.inertia && !MakeCleared(inertia, w, h)) return false;
    physics[i].ClearTransparent();
    springVelocity[i].ClearTransparent();
  }
  physicsWarmup = 2;
  lastPhysicsTime = -1.0;
  recordedWidth = w;
  recordedHeight = h;
  return true;
}

void FieldGridTargets::Release() {
  build.Release();
  blurScratch.Release();
  for (int i = 0; i < 2; ++i) {
    fieldHistory[i].Release();
    motion[i].Release();
    physics[i].Release();
    springVelocity[i].Release();
  }
  inertia.Release();
  fieldNewest = motionNewest = physicsNewest = 0;
  recordedWidth = recordedHeight = 0;
}

}  // namespace zyk
