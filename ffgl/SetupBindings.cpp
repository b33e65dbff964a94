#include "ffgl/SetupBindings.h"

#include <GL/glew.h>

#include "ffgl/BindingSteps.h"

namespace ffglex {

using namespace binding;

TextureSetupBinding::TextureSetupBinding(TextureName name) {
  const uint32_t texture = name.id;
  KnownBindings& b = CurrentBindings();
  if (b.known && UnitKnown(b, b.activeUnit)) {
    previous_ = b.textures[b.activeUnit];
  } else if (!b.known) {
    // Outside a host call the binding is put back as found.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    previous_ = static_cast<uint32_t>(bound);
  }
  glBindTexture(GL_TEXTURE_2D, texture);
  if (b.known) {
    b.textures[b.activeUnit] = texture;
    b.knownUnits |= 1u << b.activeUnit;
    b.usedUnits |= 1u << b.activeUnit;
  }
}

TextureSetupBinding::~TextureSetupBinding() {
  KnownBindings& b = CurrentBindings();
  glBindTexture(GL_TEXTURE_2D, previous_);
  if (b.known) b.textures[b.activeUnit] = previous_;
}

UnpackBufferAside::UnpackBufferAside() {
  KnownBindings& b = CurrentBindings();
  if (b.known && b.unpackBufferKnown) {
    buffer_ = b.unpackBuffer;
  } else {
    GLint bound = 0;
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &bound);
    buffer_ = static_cast<uint32_t>(bound);
    if (b.known) {
      b.unpackBufferKnown = true;
      b.unpackBuffer = buffer_;
    }
  }
  if (buffer_) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

UnpackBufferAside::~UnpackBufferAside() {
  if (buffer_) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer_);
}

void RenderbufferStorage(uint32_t renderbuffer, uint32_t format, int32_t width, int32_t height, int32_t samples) {
  const UnpackBufferAside aside;
  GLint previous = 0;
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, format, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
}

FramebufferSetupBinding::FramebufferSetupBinding(FramebufferName name) {
  const uint32_t framebuffer = name.id;
  KnownBindings& b = CurrentBindings();
  if (b.known) {
    previous_ = b.drawFramebuffer;
    BindDraw(b, framebuffer);
    return;
  }
  // Outside a host call both bindings are put back as found.
  restoreByRead_ = true;
  GLint draw = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead_);
  previous_ = static_cast<uint32_t>(draw);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

FramebufferSetupBinding::~FramebufferSetupBinding() {
  if (!restoreByRead_) {
    BindDraw(CurrentBindings(), previous_);
    return;
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, previous_);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead_));
}

}  // namespace ffglex
