// The main program's entry point: it displaces the effect's input coordinate by
// the body's inertial spring, runs the effect (its own main, renamed
// fxMainZyk), then applies the Studio 3D look and the motion reveal. Each block
// is compiled only under its switch, because the parameter uniforms it reads
// (Inertia, Studio_3D, Motion_Mode, Motion) exist only when the switch is on.
// The FX_SKIP_ switches leave a block out of a copy of the program used in frames
// whose parameters switch that block off anyway (pipeline/MainProgramVariants).
// brandScreen, the brand overlay's entry, is defined in no text of this library:
// FX_BRAND is always 0 here, so the call is never compiled. An effect that sets
// brandEnabled supplies the function in its own fragment text and binds what it
// samples in its BrandBind hook.
#pragma once

namespace zyk {

inline constexpr const char* kMainWrapper = R"GLSL(
#ifndef FX_SKIP_MAKE_3D
#define FX_SKIP_MAKE_3D 0
#endif
#ifndef FX_SKIP_REVEAL
#define FX_SKIP_REVEAL 0
#endif
#ifndef FX_SKIP_INERTIA
#define FX_SKIP_INERTIA 0
#endif
void main() {
  fxUV = i_uv;
  fxUV0 = i_uv;
  vec2 uv0 = i_uv / maxUV;
#if FX_GENERIC_INERTIA == 1 && FX_SKIP_INERTIA == 0
  if (Inertia > 0.0) {
    vec2 Dm;
    if (fxInertiaPre > 0.5) {
      Dm = texture(inertiaField, clamp(uv0, 0.0, 1.0)).rg;
    } else {
      // Nine taps on a golden-angle spiral, the centre counted twice.
      vec2 acc = 2.0 * inertiaD(uv0);
      float yOverX = resolution.y / max(resolution.x, 1.0);
      for (int k = 1; k < 9; ++k) {
        float ang = 2.39996 * float(k);
        float rad = 0.04 * sqrt(float(k) / 8.0);
        acc += inertiaD(uv0 + vec2(cos(ang) * rad * yOverX, sin(ang) * rad));
      }
      Dm = acc / 10.0;
    }
    float dl = length(Dm);
    if (dl > 0.02) Dm *= 0.02 / dl;
    // No motion from tiny displacements at rest.
    Dm *= smoothstep(0.0015, 0.005, dl);
    fxUV = i_uv - Dm * Inertia * maxUV;
  }
#endif
  fxMainZyk();
#if FX_MAKE_3D == 1 && FX_SKIP_MAKE_3D == 0
  if (Studio_3D > 0.001) {
    // The look's lighting is unbounded arithmetic; what leaves the wrapper
    // must still be a premultiplied colour (0..alpha, alpha 0..1).
    fragColor = safePM(make3DPM(fragColor, uv0, Studio_3D * 0.9, Studio_3D * 0.6, Studio_3D * 0.7));
  }
#endif
#if FX_MOTION_REVEAL == 1 && FX_SKIP_REVEAL == 0
  if (Motion_Mode > 0.5 && Motion > 0.001) {
    // No reveal target (its program failed, or making it did): the reveal
    // cannot say where things move, so the effect shows everywhere.
    float mv = fxRevealReady > 0.5 ? smoothstep(0.02, 0.5, texture(revealField, i_uv).r) : 1.0;
    fragColor = mix(srcPM(uv0), fragColor, mix(1.0, mv, Motion));
  }
#endif
#if FX_BRAND == 1
  fragColor = brandScreen(fragColor, uv0);
#endif
}
)GLSL";

}  // namespace zyk
