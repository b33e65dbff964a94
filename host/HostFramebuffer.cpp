/*
 * Creates and owns the GL textures and the framebuffer that stand in for a host's input picture
 * and output target. Each operation that binds something first asks GL for the current binding and
 * puts it back, so these objects can be used between other GL work without disturbing its
 * bindings. HostTexture can be moved but not copied, and HostFramebuffer neither, so each GL name
 * has one owner that deletes it. Construction, use and destruction need the context current.
 */
#include "host/HostFramebuffer.h"

#include <GL/glew.h>

#include <utility>

namespace zhost {

namespace {

// An RGBA8 texture with linear filtering, clamped, left bound to the active unit.
GLuint MakeRgba8Texture(int width, int height) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // The null pointer allocates storage without filling it; the contents are undefined until an
  // upload, clear or draw.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The default minifying filter expects mipmaps, and with level 0 alone the texture would be
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return name;
}

}  // namespace

HostTexture::HostTexture(int allocWidth, int allocHeight) : w_(allocWidth), h_(allocHeight) {
  GLint prev = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &prev);
  name_ = MakeRgba8Texture(w_, h_);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(prev));
}

HostTexture::~HostTexture() {
  if (name_) glDeleteTextures(1, &name_);
}

// The source is left with name 0, so its destructor deletes nothing.
HostTexture::HostTexture(HostTexture&& o) noexcept
    : name_(std::exchange(o.name_, 0u)), w_(o.w_), h_(o.h_) {}

HostTexture& HostTexture::operator=(HostTexture&& o) noexcept {
  // Without this test a self-move would delete the texture it is meant to keep.
  if (this != &o) {
    if (name_) glDeleteTextures(1, &name_);
    name_ = std::exchange(o.name_, 0u);
    w_ = o.w_;
    h_ = o.h_;
  }
  return *this;
}

// The picture must fit the allocation, or GL rejects the upload and the texture keeps its old
// contents.
void HostTexture::Upload(const uint8_t* rgba, int width, int height) {
  GLint prev = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &prev);
  glBindTexture(GL_TEXTURE_2D, name_);
  // Rows are read with no padding: at width 3 a row is 12 bytes, which an alignment of 8 would
  // stretch to 16.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(prev));
}

HostFramebuffer::HostFramebuffer(int width, int height) : w_(width), h_(height) {
  GLint prevDraw = 0, prevRead = 0, prevTex = 0;
  // Draw and read bindings are saved apart because they may differ, and binding GL_FRAMEBUFFER
  // below replaces both.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &prevDraw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &prevRead);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &prevTex);
  tex_ = MakeRgba8Texture(w_, h_);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex_, 0);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(prevTex));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(prevDraw));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(prevRead));
}

HostFramebuffer::~HostFramebuffer() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (tex_) glDeleteTextures(1, &tex_);
}

void HostFramebuffer::Clear(float r, float g, float b, float a) {
  GLint prevDraw = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &prevDraw);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
  glClearColor(r, g, b, a);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(prevDraw));
}

std::vector<uint8_t> HostFramebuffer::Read() const {
  // The cast comes first so that the product is worked out in size_t; 1920 x 1080 gives 8,294,400
  // bytes.
  std::vector<uint8_t> px(static_cast<size_t>(w_) * h_ * 4);
  GLint prevRead = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &prevRead);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(prevRead));
  return px;
}

}  // namespace zhost
