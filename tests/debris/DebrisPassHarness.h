// Drives the debris atlas and render programs on crafted inputs: chosen piece
// state (four 96 x 1 float textures), atlas and effect pictures, and material
// numbers; draws with the passes' own draw calls and reads the pixels back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "debris/DebrisAtlas.h"
#include "debris/DebrisRender.h"
#include "debris/DebrisSystem.h"
#include "ffgl/GlShader.h"
#include "ffgl/ScreenQuad.h"
#include "tests/support/ShaderProbe.h"

namespace zdebris {

using zprobe::Rgba;
using zprobe::Texture;

// One piece's state as the simulation stores it; dead (life 0) unless set.
struct Piece {
  float x = 0.5f, y = 0.5f, vx = 0.0f, vy = 0.0f;
  float life = 0.0f, grav = 0.0f, ang = 0.0f, spin = 0.0f;
  float size = 0.05f, seed = 0.0f, spawned = 0.0f, lifeS = 1.0f;
  float z = 0.0f, vz = 0.0f, tilt = 0.0f, tspd = 0.0f;
};

struct Pieces {
  std::array<Piece, 96> p{};
  // s0..s3 as 96 x 1 textures.
  std::array<Texture, 4> Textures() const;
};

// A material row of a shape with every other look off (no stretch, growth,
// twinkle, glow share, grid or flutter) and a lifetime of 1 second.
zyk::DebrisMaterial PlainLook(int shape);

// A w x h picture from f(x, y).
template <typename F>
Texture PictureOf(int w, int h, F f) {
  std::vector<Rgba> texels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) texels.push_back(f(x, y));
  return Texture::FromTexels(w, h, texels);
}

// An atlas (384 x 256) whose tile i is filled with colours[i] (transparent black
// for tiles not listed).
Texture TileAtlas(const std::vector<Rgba>& colours);

struct RenderCase {
  Texture effect;
  Texture atlas;
  Pieces pieces;
  zyk::DebrisMaterial look = PlainLook(0);
  float lastDt = 1.0f / 60.0f;
  float ptime = 0.0f;
  float aspect = 0.0f;  // 0: the effect picture's width / height
  // Every cell lists every living piece instead of what the binning pass
  // finds: each pixel visits them all.
  bool visitAll = false;
  // Every piece at every pixel with no reach test at all: what each piece
  // colours wherever it colours it (implies visitAll).
  bool noReach = false;
};

// Pixels of a framebuffer, rows bottom-up.
struct Frame {
  int width = 0, height = 0;
  std::vector<Rgba> pixels;
  const Rgba& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

class DebrisPassHarness {
 public:
  // Compiles the programs on the process-wide probe context; ok() tells. The
  // drawing program is built from renderText when given (a reference text).
  explicit DebrisPassHarness(const std::string& renderText = std::string());
  ~DebrisPassHarness();
  DebrisPassHarness(const DebrisPassHarness&) = delete;
  DebrisPassHarness& operator=(const DebrisPassHarness&) = delete;
  bool ok() const { return ok_; }
  const std::string& log() const { return log_; }

  // The render pass into a float framebuffer of fbWidth x fbHeight filled with
  // sentinel, at viewport vp (the whole framebuffer when null), with the host's
  // GL state checked after the draw (problems in stateProblem).
  Frame Render(const RenderCase& c, int fbWidth, int fbHeight, const int vp[4] = nullptr,
               Rgba sentinel = {0, 0, 0, 0});
  // Render with the output the size of the effect picture.
  Frame Render(const RenderCase& c) { return Render(c, c.effect.width, c.effect.height); }

  // The atlas pass of c's effect and pieces over prevAtlas into a real RGBA8
  // atlas target (read back into atlasOut), then the render pass on that atlas,
  // as in one frame.
  Frame CaptureThenRender(const Texture& prevAtlas, const RenderCase& c, Frame* atlasOut);

  const std::string& stateProblem() const { return stateProblem_; }

 private:
  ffglex::TextureName Upload(const Texture& t, bool linear);
  void FreeUploads();
  Frame RenderWithAtlas(const RenderCase& c, ffglex::TextureName atlas, int fbWidth, int fbHeight, const int vp[4],
                        Rgba sentinel);

  bool ok_ = false;
  std::string log_, stateProblem_;
  ffglex::GlProgram atlasProgram_, renderProgram_, binProgram_, noReachProgram_;
  ffglex::ScreenQuad quad_;
  std::vector<uint32_t> uploads_;
};

}  // namespace zdebris
