#include "ffgl/FirstDraw.h"

#include <GL/glew.h>

#include "ffgl/DrawPath.h"
#include "ffgl/GlObject.h"
#include "ffgl/GlShader.h"
#include "ffgl/OwnGlErrors.h"
#include "ffgl/ScreenQuad.h"
#include "ffgl/TransferFormat.h"
#include "platform/TextureSize.h"

namespace ffglex {

namespace {

// A side as small as can be that keeps the real side's power-of-two-ness.
GLsizei LookAlikeSide(int32_t side) {
  if (side <= 0) return 3;
  if (PowerOfTwo(side)) return side < 4 ? side : 4;
  return side < 3 ? side : 3;
}

// Empty when the driver did not make its storage (its error cleared): a
// warm-up on a texture without storage would warm nothing the real draw uses.
TextureObject LookAlikeTexture(uint32_t format, int32_t w, int32_t h) {
  TextureObject texture = MakeTexture();
  if (!texture) return texture;
  const GLsizei side[2] = {LookAlikeSide(w), LookAlikeSide(h)};
  bool made = true;
  {
    TextureSetupBinding bind(texture.typedName());
    const UnpackBufferAside aside;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), side[0], side[1], 0, TransferFormat(format),
                 TransferType(format), nullptr);
    // The sampling state of every render target the passes read.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    int madeWidth = 0, madeHeight = 0;
    // Where the GL cannot tell, the framebuffer's completeness judges the target alone.
    if (zyk::platform::BoundTextureSize(&madeWidth, &madeHeight))
      made = madeWidth == side[0] && madeHeight == side[1];
  }
  if (!made) {
    texture.Reset();
    ClearOwnGlErrors("a warm-up's look-alike texture got no storage");
  }
  return texture;
}

const DrawShape::Input* FindInput(const DrawShape& shape, const std::string& sampler) {
  for (const DrawShape::Input& in : shape.inputs)
    if (in.sampler == sampler) return &in;
  return nullptr;
}

// The program's first draw: every sampler the shape binds on a look-alike
// texture on its unit, into a look-alike target, through the draw path like
// every real draw. Everything made here is gone afterwards.
void FirstDrawInto(const GlProgram& program, const DrawShape& shape, uint32_t targetFormat, int32_t samples,
                   const ScreenQuad& quad) {
  const std::vector<std::string>& samplers = program.Sampler2DNames();
  struct Placed {
    std::string sampler;
    uint32_t unit;
    TextureObject texture;
  };
  std::vector<Placed> placed;
  uint32_t nextUnit = 0;
  for (const std::string& s : samplers) {
    const DrawShape::Input* in = FindInput(shape, s);
    if (!in && shape.onlyListed) continue;
    const uint32_t unit = in && in->unit >= 0 ? static_cast<uint32_t>(in->unit) : nextUnit++;
    if (unit >= kMaxDrawTextures) return;
    if (in && in->format == 0) continue;  // left unbound, as the real draw leaves it
    placed.push_back({s, unit, in ? LookAlikeTexture(in->format, in->width, in->height) : LookAlikeTexture(GL_RGBA8, 0, 0)});
    if (!placed.back().texture) return;
  }
  // A multisampled destination is a renderbuffer, the one multisampled
  // colour buffer every GL and WebGL 2 can make.
  const bool multisampled = samples > 1;
  const TextureObject target = multisampled ? TextureObject() : LookAlikeTexture(targetFormat, 3, 3);
  if (!multisampled && !target) return;
  RenderbufferObject multisampledTarget;
  if (multisampled) {
    multisampledTarget = MakeRenderbuffer();
    RenderbufferStorage(multisampledTarget.name(), targetFormat, 3, 3, samples);
  }
  const FramebufferObject framebuffer = MakeFramebuffer();
  GLenum status = 0;
  {
    FramebufferSetupBinding bind(framebuffer.typedName());
    if (multisampled)
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, multisampledTarget.name());
    else
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.name(), 0);
    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  }
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    // A multisampled look-alike whose storage was refused shows here.
    ClearOwnGlErrors("a warm-up's look-alike framebuffer is not complete");
    return;
  }
  DrawDescription d;
  d.target = DrawTarget::Ours(framebuffer.typedName(), 3, 3);
  d.program = &program;
  d.quad = &quad;
  for (const Placed& p : placed) d.Add(p.unit, p.texture.typedName());
  if (!shape.slots.empty()) {
    // The samplers sit on their list's units since link, for good.
    Draw(d, [](const GlProgram&) {});
    UnbindUsedUnits();  // the look-alikes go now
    return;
  }
  Draw(d, [&](const GlProgram& p) {
    for (const Placed& in : placed) p.SetInt(in.sampler.c_str(), static_cast<int>(in.unit));
  });
  // Every sampler back on unit 0, where a linked program starts: a real draw
  // that leaves one unset (a field that is absent) finds it as it would have
  // without the warm-up.
  WithProgramCurrent(program, [&](const GlProgram& p) {
    for (const Placed& in : placed) p.SetInt(in.sampler.c_str(), 0);
  });
  // The look-alikes go now: no unit may keep a name that is about to be deleted.
  UnbindUsedUnits();
}

}  // namespace

DrawShape SlotShape(SamplerSlots slots, uint32_t targetFormat, uint32_t openGates) {
  DrawShape shape;
  shape.targetFormat = targetFormat;
  shape.onlyListed = true;
  shape.slots = slots;
  for (const SamplerSlot& s : slots) {
    if (s.gate != 0 && (s.gate & openGates) == 0) continue;
    DrawShape::Input in{s.sampler, s.format, s.width, s.height, static_cast<int32_t>(s.unit)};
    in.orHostInput = s.orHostInput;
    shape.inputs.push_back(in);
  }
  return shape;
}

bool MayReadHostInput(const DrawShape& shape) {
  for (const DrawShape::Input& in : shape.inputs)
    if (in.orHostInput) return true;
  return false;
}

// One first draw per destination and per input format the real draws use.
void FirstDraw(const GlProgram& program, const DrawShape& shape, const HostFormats& host, const ScreenQuad& quad) {
  // Whatever a picture input reads, the smoothed copy or the host's own
  // texture, it has the host input's size.
  DrawShape sized = shape;
  for (DrawShape::Input& in : sized.inputs) {
    if (!in.orHostInput || host.inputWidth <= 0) continue;
    in.width = host.inputWidth;
    in.height = host.inputHeight;
  }
  DrawShape onHostInput = sized;
  bool hostInputDiffers = false;
  for (DrawShape::Input& in : onHostInput.inputs) {
    if (!in.orHostInput || in.format == 0 || in.format == host.input) continue;
    in.format = host.input;
    hostInputDiffers = true;
  }
  struct Destination {
    uint32_t format;
    int32_t samples;
  };
  const bool intoHost = shape.targetFormat == kHostFramebufferFormat;
  const Destination first = intoHost ? Destination{host.framebuffer, host.samples} : Destination{shape.targetFormat, 0};
  const Destination other = {shape.otherTargetFormat, 0};
  const bool otherDiffers = other.format != 0 && (other.format != first.format || first.samples > 1);
  for (const Destination& d : {first, otherDiffers ? other : Destination{0, 0}}) {
    if (d.format == 0) continue;
    FirstDrawInto(program, sized, d.format, d.samples, quad);
    if (hostInputDiffers) FirstDrawInto(program, onHostInput, d.format, d.samples, quad);
  }
}

}  // namespace ffglex
