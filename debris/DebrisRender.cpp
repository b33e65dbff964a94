#include "debris/DebrisRender.h"

#include <cstdio>
#include <iterator>

#include "debris/DebrisSamplers.h"
#include "ffgl/DrawPath.h"
#include "framework/shaders/DebrisRenderProgram.h"
#include "pipeline/PassDraw.h"

namespace zyk {

namespace {

void SetReachUniforms(const ffglex::GlProgram& program, const DebrisRenderInputs& in) {
  program.SetFloat("lastDt", in.lastDt);
  program.SetFloat("aspect", in.aspect);
  program.SetVec2("binCount", static_cast<float>(kDebrisBinColumns), static_cast<float>(kDebrisBinRows));
  SetRenderMaterialUniforms(program, *in.material);
}

// A float as a GLSL literal that reads back as the same float.
std::string FloatLiteral(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  std::string s = text;
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

}  // namespace

std::string DebrisRenderTextFor(const DebrisMaterial& m) {
  const std::string text = kDebrisRenderFS;
  const size_t lineEnd = text.find('\n') + 1;  // after #version
  const int shape = m.mShape < 0 || m.mShape >= kDigitalBlockShape ? kDigitalBlockShape : m.mShape;
  const std::string defines = "#define FX_FIXED_MATERIAL\n#define FX_M_QUANT " + FloatLiteral(m.mQuant) +
                              "\n#define FX_M_SHAPE " + std::to_string(shape) + "\n#define FX_M_FLUTTERS " +
                              (m.mFlutW > 0.0f ? "true" : "false") + "\n";
  return text.substr(0, lineEnd) + defines + text.substr(lineEnd);
}

void DrawDebrisBins(const RenderTarget& bins, const ffglex::GlProgram& program, const ffglex::ScreenQuad& quad,
                    const DebrisRenderInputs& in) {
  DrawPass(bins, program, DebrisBinSlots(), in.state, quad, [&](const ffglex::GlProgram& p) {
    SetReachUniforms(p, in);
  });
}

void DrawDebrisRender(const ffglex::GlProgram& program, const ffglex::ScreenQuad& quad, const DebrisRenderInputs& in,
                      const int32_t viewport[4]) {
  const ffglex::TextureName textures[] = {in.effect, in.atlas, in.state[0], in.state[1], in.state[2], in.state[3], in.bins};
  ffglex::DrawDescription d;
  d.target = ffglex::DrawTarget::HostWithViewport(viewport);
  d.program = &program;
  d.quad = &quad;
  ffglex::AddSlotTextures(d, DebrisRenderSlots(), textures, std::size(textures));
  ffglex::Draw(d, [&](const ffglex::GlProgram& p) {
    p.SetFloat("ptime", in.ptime);
    SetReachUniforms(p, in);
  });
}

}  // namespace zyk
