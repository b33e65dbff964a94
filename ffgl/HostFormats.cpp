#include "ffgl/HostFormats.h"

#include <GL/glew.h>

#include "ffgl/DrawPath.h"
#include "ffgl/GlShader.h"
#include "platform/TextureSize.h"

namespace ffglex {

namespace {

// The sized format of the colour buffer the bound draw framebuffer draws into;
// 0 when the driver cannot say.
uint32_t BoundDrawColourFormat(bool defaultFramebuffer) {
  const GLenum defaultColour = CurrentContextIsEs() ? GL_BACK : GL_BACK_LEFT;
  const GLenum attachment = defaultFramebuffer ? defaultColour : GL_COLOR_ATTACHMENT0;
  // A context without a default framebuffer (a surfaceless one) has nothing to ask about.
  if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return 0;
  GLint type = GL_NONE;
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
  if (type == GL_NONE) return 0;
  GLint component = GL_NONE, red = 0, alpha = 0, encoding = GL_LINEAR;
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE,
                                        &component);
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, &red);
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alpha);
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING,
                                        &encoding);
  if (component == GL_FLOAT && red == 32) return GL_RGBA32F;
  if (component == GL_FLOAT && red == 16) return GL_RGBA16F;
  if (component == GL_FLOAT && red == 11) return GL_R11F_G11F_B10F;
  if (component != GL_UNSIGNED_NORMALIZED) return 0;
  if (encoding == GL_SRGB) return GL_SRGB8_ALPHA8;
  if (red == 16) return GL_RGBA16;
  if (red == 10) return GL_RGB10_A2;
  if (red == 8) return alpha == 8 ? GL_RGBA8 : GL_RGB8;
  return 0;
}

}  // namespace

bool LearnHostFormats(HostFormats* host, TextureName hostInput, int32_t inputWidth, int32_t inputHeight) {
  const KnownBindings& b = CurrentBindings();
  if (!b.known) return false;
  const HostFormats before = *host;
  if (hostInput) {
    int input = 0;
    {
      TextureSetupBinding bind(hostInput);
      zyk::platform::BoundTextureInternalFormat(&input);
    }
    if (input > 0) host->input = static_cast<uint32_t>(input);
    host->inputWidth = inputWidth;
    host->inputHeight = inputHeight;
  }
  BindHostDrawFramebuffer();
  const uint32_t format = BoundDrawColourFormat(b.hostDrawFramebuffer == 0);
  if (format == 0) {
    WriteShaderLog("Host framebuffer",
                   "its colour format cannot be read; programs are warmed for GL_RGBA8 and may finish "
                   "compiling at their first draw into it");
  } else {
    host->framebuffer = format;
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    host->samples = samples > 1 ? samples : 0;
  }
  // Look-alikes of an unknown size have sides that are not powers of two.
  return host->input != before.input || host->framebuffer != before.framebuffer || host->samples != before.samples ||
         PowerOfTwo(host->inputWidth) || PowerOfTwo(host->inputHeight);
}

}  // namespace ffglex
