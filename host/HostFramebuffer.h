// Textures and framebuffers a host owns: the input picture and the output target.
#pragma once

#include <cstdint>
#include <vector>

namespace zhost {

// An RGBA8 texture; the picture may be smaller than the allocation.
class HostTexture {
 public:
  HostTexture() = default;
  HostTexture(int allocWidth, int allocHeight);
  ~HostTexture();
  HostTexture(HostTexture&& o) noexcept;
  HostTexture& operator=(HostTexture&& o) noexcept;
  HostTexture(const HostTexture&) = delete;
  HostTexture& operator=(const HostTexture&) = delete;
  // Uploads rows bottom-up, premultiplied RGBA8, into the lower-left corner.
  void Upload(const uint8_t* rgba, int width, int height);
  uint32_t name() const { return name_; }
  int width() const { return w_; }
  int height() const { return h_; }

 private:
  uint32_t name_ = 0;
  int w_ = 0, h_ = 0;
};

// An RGBA8 colour target the plug-in draws into.
class HostFramebuffer {
 public:
  HostFramebuffer(int width, int height);
  ~HostFramebuffer();
  HostFramebuffer(const HostFramebuffer&) = delete;
  HostFramebuffer& operator=(const HostFramebuffer&) = delete;
  uint32_t fbo() const { return fbo_; }
  uint32_t texture() const { return tex_; }
  int width() const { return w_; }
  int height() const { return h_; }
  void Clear(float r, float g, float b, float a);
  // Reads back RGBA8, rows bottom-up.
  std::vector<uint8_t> Read() const;

 private:
  uint32_t fbo_ = 0, tex_ = 0;
  int w_ = 0, h_ = 0;
};

}  // namespace zhost
