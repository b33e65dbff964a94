/*
 * Turns a probe text into a complete fragment program, draws it once on the GL driver and copies
 * the resulting floats back. Instance has to succeed first, because it creates the context that
 * Compiles and Run issue their GL calls in. Both build from ProgramText, so they compile the same
 * source for the same setup. A ProbeSetup is plain data until Run uploads its textures and sets
 * its uniforms, and DrawObjects frees that draw's GL objects on whichever return Run takes.
 */
#include "tests/support/ShaderProbe.h"

#include <GL/glew.h>

#include <memory>
#include <sstream>

#include "ffgl/GlShader.h"
#include "ffgl/KitShaders.h"
#include "ffgl/ScreenQuad.h"
#include "host/GlContext.h"

namespace zprobe {

namespace {

// The framework's texture unit map.
const std::map<std::string, int> kSamplerUnits = {
    {"inputTexture", 0}, {"maskField", 1}, {"motionField", 3}, {"preTex", 4},     {"physField", 5},
    {"revealField", 6},  {"stateTex", 8},  {"echoTex0", 9},    {"echoTex1", 10},  {"echoTex2", 11},
    {"echoTex3", 12},    {"inertiaField", 15},
};

// Parameter uniforms the prelude reads, declared as the kit declares range and
// option parameters; probeZero lets probes build NaN and infinity at run time,
// out of reach of constant folding.
constexpr const char* kPreludeParameters =
    "uniform float Scope;\n"
    "uniform float Mask_Source;\n"
    "uniform float Luma_Key;\n"
    "uniform float Inertia;\n"
    "uniform float probeZero;\n";
// Read only by the main wrapper's switched blocks.
constexpr const char* kWrapperParameters =
    "uniform float Studio_3D;\n"
    "uniform float Motion_Mode;\n"
    "uniform float Motion;\n";

// Owns every GL object of one probe draw.
struct DrawObjects {
  ffglex::GlProgram program;
  ffglex::ScreenQuad quad;
  GLuint target = 0;
  GLuint fbo = 0;
  std::vector<GLuint> textures;

  // Runs on early returns too, so names may still be 0. The program is unbound here first because
  // the members are destroyed after this body, and GL puts off deleting a program that is in use.
  ~DrawObjects() {
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (target) glDeleteTextures(1, &target);
    if (!textures.empty()) glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
  }
};

// Binds to whichever texture unit is active and leaves the texture there, so the caller selects
// the unit first. The caller owns the returned name.
GLuint UploadTexture(const Texture& t) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // The float format keeps values outside 0 to 1, such as the texel indices of Indexed. The driver
  // reads width * height * 4 floats here, the size FromTexels guarantees.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, t.width, t.height, 0, GL_RGBA, GL_FLOAT, t.rgba.data());
  // Only level 0 exists, and GL's default minifying filter wants mipmaps, without which the
  // texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return name;
}

}  // namespace

Texture Texture::Solid(const Rgba& c) { return FromTexels(1, 1, {c}); }

// Texels come row by row, x running fastest.
Texture Texture::FromTexels(int width, int height, const std::vector<Rgba>& texels) {
  Texture t;
  t.width = width;
  t.height = height;
  for (const Rgba& c : texels) t.rgba.insert(t.rgba.end(), c.begin(), c.end());
  // Pads missing texels with transparent black and cuts surplus ones, so the upload cannot read
  // past the end.
  t.rgba.resize(static_cast<size_t>(width * height * 4), 0.0f);
  return t;
}

// In a 4 x 2 texture the texel at list index 5 is x 1, y 1 and holds (1, 1, 0, 1).
Texture Texture::Indexed(int width, int height) {
  std::vector<Rgba> texels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) texels.push_back({float(x), float(y), 0.0f, 1.0f});
  return FromTexels(width, height, texels);
}

ProbeSetup DefaultSetup() {
  ProbeSetup s;
  s.floats = {{"time", 0.0f},      {"Scope", 0.0f},       {"Mask_Source", 0.0f}, {"Luma_Key", 0.12f},
              {"Inertia", 0.0f},   {"Studio_3D", 0.0f},   {"Motion_Mode", 0.0f}, {"Motion", 0.0f},
              {"probeZero", 0.0f}, {"fxInertiaPre", 0.0f}};
  // stateTexel and preTexel are one texel of the 4 x 2 textures below, 1/4 and 1/2. A test that
  // swaps in another size has to change them as well.
  s.vec2s = {{"resolution", {640.0f, 360.0f}},
             {"maxUV", {1.0f, 1.0f}},
             {"fieldTexel", {1.0f / 480.0f, 1.0f / 270.0f}},
             {"stateTexel", {0.25f, 0.5f}},
             {"preTexel", {0.25f, 0.5f}}};
  // Red tells the column and green the row: texel (3, 0) is (0.7, 0.1, 0.5, 1).
  std::vector<Rgba> picture;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) picture.push_back({0.1f + 0.2f * x, 0.1f + 0.2f * y, 0.5f, 1.0f});
  s.textures = {{"inputTexture", Texture::FromTexels(4, 4, picture)},
                {"maskField", Texture::Solid({1.0f, 1.0f, 1.0f, 0.5f})},
                {"motionField", Texture::Solid({0.0f, 0.0f, 0.0f, 0.0f})},
                {"physField", Texture::Solid({0.0f, 0.0f, 0.0f, 0.0f})},
                {"revealField", Texture::Solid({0.0f, 0.0f, 0.0f, 0.0f})},
                {"inertiaField", Texture::Solid({0.0f, 0.0f, 0.0f, 0.0f})},
                {"stateTex", Texture::Indexed(4, 2)},
                {"preTex", Texture::Indexed(4, 2)},
                {"echoTex0", Texture::Solid({0.1f, 0.0f, 0.0f, 1.0f})},
                {"echoTex1", Texture::Solid({0.0f, 0.2f, 0.0f, 1.0f})},
                {"echoTex2", Texture::Solid({0.0f, 0.0f, 0.3f, 1.0f})},
                {"echoTex3", Texture::Solid({0.4f, 0.4f, 0.0f, 1.0f})}};
  return s;
}

// Each case becomes one "if (i == n)" line in probeCase, numbered by its place in the list.
std::string CasesProbe(const std::vector<std::string>& cases, const std::string& helpers) {
  std::ostringstream text;
  text << helpers << "\nvec4 probeCase(int i) {\n";
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string& c = cases[i];
    text << "  if (i == " << i << ") ";
    // Only the first character decides, so a block has to start with its brace, without leading
    // space.
    if (!c.empty() && c[0] == '{')
      text << c << "\n";
    else
      text << "return " << c << ";\n";
  }
  // Columns beyond the last case read -1 in all channels. Pixel centres lie at halves, so column 2
  // has x 2.5, which int() cuts to 2.
  text << "  return vec4(-1.0);\n}\n"
       << "void main() { fragColor = probeCase(int(gl_FragCoord.x)); }\n";
  return text.str();
}

ShaderProbe* ShaderProbe::Instance(std::string* error) {
  // One context for the whole test process; it lives until exit.
  static std::unique_ptr<zhost::GlContext> context;
  static std::unique_ptr<ShaderProbe> probe;
  static std::string failure;
  // Creation is attempted once. After a failure each later call returns null with the same stored
  // message.
  static bool tried = false;
  if (!tried) {
    tried = true;
    context = zhost::GlContext::Create(&failure);
    // The constructor is private, which rules out std::make_unique.
    if (context) probe.reset(new ShaderProbe());
  }
  if (!probe && error) *error = failure;
  return probe.get();
}

std::string ShaderProbe::ProgramText(const std::string& probeText, const ProbeSetup& setup) {
  // GLSL wants names declared before use, so the uniforms and the extra declarations precede the
  // assembled main program.
  return std::string(ffglqs::kKitFragmentPrelude) + kPreludeParameters +
         (setup.declareWrapperParameters ? kWrapperParameters : "") + setup.extraDeclarations +
         zyk::AssembleMainFragment(probeText, setup.switches);
}

bool ShaderProbe::Compiles(const std::string& probeText, const ProbeSetup& setup, std::string* log) {
  ffglex::GlProgram program;
  return program.Compile(ffglqs::kKitVertexShader, ProgramText(probeText, setup), log);
}

bool ShaderProbe::Run(const std::string& probeText, int width, const ProbeSetup& setup, std::vector<Rgba>* out,
                      std::string* log) {
  // Errors left by earlier calls must not be blamed on this draw.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
  DrawObjects gl;
  if (!gl.program.Compile(ffglqs::kKitVertexShader, ProgramText(probeText, setup), log)) return false;
  if (!gl.quad.Initialise()) {
    if (log) *log = "the probe quad cannot be made";
    return false;
  }

  glGenTextures(1, &gl.target);
  glBindTexture(GL_TEXTURE_2D, gl.target);
  // The null pointer allocates without filling. A float target lets negative, large and non-finite
  // results through unclamped.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, 1, 0, GL_RGBA, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glGenFramebuffers(1, &gl.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, gl.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gl.target, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    if (log) *log = "the float probe target is incomplete";
    return false;
  }

  // Bound before the uniforms are set, since glUniform calls go to the program in use.
  glUseProgram(gl.program.name());
  for (const auto& f : setup.floats) gl.program.SetFloat(f.first.c_str(), f.second);
  for (const auto& v : setup.vec2s) gl.program.SetVec2(v.first.c_str(), v.second[0], v.second[1]);
  for (const auto& t : setup.textures) {
    // A texture whose name is not in the map fails the whole run, even if the program never
    // samples it.
    auto unit = kSamplerUnits.find(t.first);
    if (unit == kSamplerUnits.end()) {
      if (log) *log = "no texture unit for sampler " + t.first;
      return false;
    }
    // Selected before the upload, because UploadTexture binds to the active unit.
    glActiveTexture(GL_TEXTURE0 + unit->second);
    gl.textures.push_back(UploadTexture(t.second));
    gl.program.SetInt(t.first.c_str(), unit->second);
  }
  glActiveTexture(GL_TEXTURE0);

  glViewport(0, 0, width, 1);
  // Blending would mix the results with the target's undefined contents.
  glDisable(GL_BLEND);
  gl.quad.Draw();

  // Sized before the read, as glReadPixels writes width * 4 floats straight into it.
  out->assign(static_cast<size_t>(width), Rgba{});
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, 1, GL_RGBA, GL_FLOAT, out->data());
  for (int unit = 0; unit < 16; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  // Catches errors from any step since the loop at the top. By now out is filled, so callers go by
  // the return value.
  const GLenum err = glGetError();
  if (err != GL_NO_ERROR) {
    if (log) *log = "GL error " + std::to_string(err) + " during the probe draw";
    return false;
  }
  return true;
}

}  // namespace zprobe
