#include "tests/debris/DebrisPassHarness.h"

#include <GL/glew.h>

#include <string>

#include "debris/DebrisSamplers.h"
#include "ffgl/SamplerSlots.h"
#include "framework/shaders/AuxiliaryVertex.h"
#include "framework/shaders/DebrisAtlas.h"
#include "framework/shaders/DebrisRenderProgram.h"
#include "host/GlStateCheck.h"
#include "pipeline/RenderTarget.h"

namespace zdebris {

namespace {

// A float framebuffer the harness reads back exactly.
struct FloatTarget {
  GLuint texture = 0, fbo = 0;
  FloatTarget(int w, int h) {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, w, h, 0, GL_RGBA, GL_FLOAT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  ~FloatTarget() {
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &texture);
  }
};

Frame ReadBound(int w, int h) {
  Frame f;
  f.width = w;
  f.height = h;
  f.pixels.assign(static_cast<size_t>(w) * h, Rgba{});
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, f.pixels.data());
  return f;
}

}  // namespace

std::array<Texture, 4> Pieces::Textures() const {
  std::vector<Rgba> s[4];
  for (const Piece& q : p) {
    s[0].push_back({q.x, q.y, q.vx, q.vy});
    s[1].push_back({q.life, q.grav, q.ang, q.spin});
    s[2].push_back({q.size, q.seed, q.spawned, q.lifeS});
    s[3].push_back({q.z, q.vz, q.tilt, q.tspd});
  }
  return {Texture::FromTexels(96, 1, s[0]), Texture::FromTexels(96, 1, s[1]), Texture::FromTexels(96, 1, s[2]),
          Texture::FromTexels(96, 1, s[3])};
}

zyk::DebrisMaterial PlainLook(int shape) {
  zyk::DebrisMaterial look = zyk::kDebrisMaterials[0];
  look.mFlutA = look.mFlutW = look.mStretch = look.mExpand = look.mTwinkle = look.mAdditive = look.mQuant = 0.0f;
  look.mLife = 1.0f;
  look.mShape = shape;
  return look;
}

Texture TileAtlas(const std::vector<Rgba>& colours) {
  return PictureOf(zyk::DebrisSystem::kAtlasWidth, zyk::DebrisSystem::kAtlasHeight, [&](int x, int y) {
    const size_t i = static_cast<size_t>((y / 32) * 12 + x / 32);
    return i < colours.size() ? colours[i] : Rgba{0, 0, 0, 0};
  });
}

DebrisPassHarness::DebrisPassHarness(const std::string& renderText) {
  std::string error;
  if (!zprobe::ShaderProbe::Instance(&error)) {
    log_ = "no headless GL context: " + error;
    return;
  }
  std::string atlasLog, renderLog, binLog;
  const bool atlas = atlasProgram_.Compile(zyk::kAuxiliaryVS, zyk::kDebrisAtlasFS, &atlasLog);
  const bool render = renderProgram_.Compile(
      zyk::kAuxiliaryVS, renderText.empty() ? std::string(zyk::kDebrisRenderFS) : renderText, &renderLog);
  const bool bins = binProgram_.Compile(zyk::kAuxiliaryVS, zyk::kDebrisBinFS, &binLog);
  // The drawing with a reach no pixel is beyond.
  std::string noReachText = zyk::kDebrisRenderFS, noReachLog;
  const std::string reachCall = "pieceReach( p.sz0, p.spd, p.persp )";
  const size_t at = noReachText.find(reachCall);
  if (at != std::string::npos) noReachText.replace(at, reachCall.size(), "1e30");
  const bool noReach = at != std::string::npos &&
                       noReachProgram_.Compile(zyk::kAuxiliaryVS, noReachText.c_str(), &noReachLog);
  // As the plug-in's builder does once each links: the samplers on their units.
  const bool units = ffglex::FixSamplerUnits(atlasProgram_, zyk::DebrisAtlasSlots()) &&
                     ffglex::FixSamplerUnits(renderProgram_, zyk::DebrisRenderSlots()) &&
                     ffglex::FixSamplerUnits(binProgram_, zyk::DebrisBinSlots()) &&
                     ffglex::FixSamplerUnits(noReachProgram_, zyk::DebrisRenderSlots());
  const bool quad = quad_.Initialise();
  log_ = atlasLog + renderLog + binLog + noReachLog + (quad ? "" : "quad not made") +
         (at == std::string::npos ? "no reach call in the drawing text" : "") +
         (units ? "" : "a slot list does not fit its program");
  ok_ = atlas && render && bins && noReach && units && quad;
}

DebrisPassHarness::~DebrisPassHarness() { FreeUploads(); }

ffglex::TextureName DebrisPassHarness::Upload(const Texture& t, bool linear) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, t.width, t.height, 0, GL_RGBA, GL_FLOAT, t.rgba.data());
  const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  uploads_.push_back(name);
  return ffglex::TextureName(name);
}

void DebrisPassHarness::FreeUploads() {
  if (!uploads_.empty()) glDeleteTextures(static_cast<GLsizei>(uploads_.size()), uploads_.data());
  uploads_.clear();
}

Frame DebrisPassHarness::RenderWithAtlas(const RenderCase& c, ffglex::TextureName atlas, int fbWidth, int fbHeight,
                                         const int vp[4], Rgba sentinel) {
  zyk::DebrisRenderInputs in;
  // Effect targets filter linearly; the state is fetched texel by texel.
  in.effect = Upload(c.effect, true);
  in.atlas = atlas;
  const std::array<Texture, 4> state = c.pieces.Textures();
  for (int k = 0; k < 4; ++k) in.state[k] = Upload(state[k], false);
  in.lastDt = c.lastDt;
  in.aspect = c.aspect > 0 ? c.aspect : static_cast<float>(c.effect.width) / static_cast<float>(c.effect.height);
  in.ptime = c.ptime;
  in.material = &c.look;

  zyk::RenderTarget bins;
  if (c.visitAll || c.noReach) {
    // Every cell lists every living piece (24 pieces to a channel); a dead one draws nothing.
    Rgba living{0, 0, 0, 0};
    for (int i = 0; i < 96; ++i)
      if (c.pieces.p[i].life > 0.0f) living[i / 24] += static_cast<float>(1u << (i % 24));
    in.bins = Upload(PictureOf(zyk::kDebrisBinColumns, zyk::kDebrisBinRows, [&](int, int) { return living; }),
                     false);
  } else if (bins.Make(zyk::kDebrisBinColumns, zyk::kDebrisBinRows, GL_RGBA32F)) {
    in.bins = bins.texture();
  } else {
    stateProblem_ = "bin target not made";
    return Frame{};
  }

  FloatTarget out(fbWidth, fbHeight);
  const int whole[4] = {0, 0, fbWidth, fbHeight};
  const int* v = vp ? vp : whole;
  const zhost::HostGlState host = zhost::PrepareHostState(out.fbo, v[0], v[1], v[2], v[3]);
  glClearColor(sentinel[0], sentinel[1], sentinel[2], sentinel[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  const int32_t viewport[4] = {v[0], v[1], v[2], v[3]};
  if (!c.visitAll && !c.noReach) zyk::DrawDebrisBins(bins, binProgram_, quad_, in);
  zyk::DrawDebrisRender(c.noReach ? noReachProgram_ : renderProgram_, quad_, in, viewport);
  stateProblem_ = zhost::CheckHostState(host);
  Frame f = ReadBound(fbWidth, fbHeight);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  FreeUploads();
  bins.Release();
  return f;
}

Frame DebrisPassHarness::Render(const RenderCase& c, int fbWidth, int fbHeight, const int vp[4], Rgba sentinel) {
  return RenderWithAtlas(c, Upload(c.atlas, true), fbWidth, fbHeight, vp, sentinel);
}

Frame DebrisPassHarness::CaptureThenRender(const Texture& prevAtlas, const RenderCase& c, Frame* atlasOut) {
  zyk::RenderTarget atlas;
  if (!atlas.Make(zyk::DebrisSystem::kAtlasWidth, zyk::DebrisSystem::kAtlasHeight, GL_RGBA8)) {
    stateProblem_ = "atlas target not made";
    return Frame{};
  }
  zyk::DebrisAtlasInputs in;
  in.effect = Upload(c.effect, true);
  in.prevAtlas = Upload(prevAtlas, true);
  const std::array<Texture, 4> state = c.pieces.Textures();
  in.s0 = Upload(state[0], false);
  in.s2 = Upload(state[2], false);
  in.aspect = c.aspect > 0 ? c.aspect : static_cast<float>(c.effect.width) / static_cast<float>(c.effect.height);

  const zhost::HostGlState host = zhost::PrepareHostState(0, 0, 0, 7, 5);
  zyk::DrawDebrisAtlas(atlas, atlasProgram_, quad_, in);
  glViewport(0, 0, 7, 5);  // the caller's restore
  stateProblem_ = zhost::CheckHostState(host);
  {
    glBindFramebuffer(GL_FRAMEBUFFER, atlas.framebuffer().id);
    if (atlasOut) *atlasOut = ReadBound(atlas.width(), atlas.height());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  FreeUploads();
  const std::string atlasProblem = stateProblem_;
  Frame f = RenderWithAtlas(c, atlas.texture(), c.effect.width, c.effect.height, nullptr, Rgba{0, 0, 0, 0});
  stateProblem_ = atlasProblem + stateProblem_;
  atlas.Release();
  return f;
}

}  // namespace zdebris
