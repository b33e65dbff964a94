// What a main program's sampler reads while the frame has no texture for it:
// the inertia field below 4 MP, the reveal field before the reveal has
// targets, the echoes before the first capture. Each is a small cleared
// texture of the real one's format, so every draw of the main program binds
// the same kinds of texture on the same units whatever the knobs. Drivers key
// the machine code they make at a draw on what the units hold (empty or not,
// which format), so a program warmed once finds its code made at every later
// draw, instead of compiling again in the frame a knob first fills a unit.
// The program's flags (fxInertiaPre, fxRevealReady, echoCount) say the real
// texture is absent, so what a stand-in holds is never seen.
#pragma once

#include <cstdint>

#include "pipeline/RenderTarget.h"

namespace zyk {

class StandInTextures {
 public:
  // With the instance's context current; a stand-in GL could not make stays
  // empty (its unit is then left empty, as before there were stand-ins).
  void Initialise();
  void Release();

  // For the fields (GL_RGBA16F) and for pictures (GL_RGBA8).
  ffglex::TextureName Field() const { return field_.texture(); }
  ffglex::TextureName Picture() const { return picture_.texture(); }

 private:
  RenderTarget field_, picture_;
};

}  // namespace zyk
