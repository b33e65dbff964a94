// Text on pictures, for the contact sheet's labels: FreeType draws the glyphs
// of a sans-serif face that fontconfig finds on the system.
#pragma once

#include <memory>
#include <string>

#include "tools/render/Image.h"

namespace zrender {

class LabelFont {
 public:
  // pixelHeight is the em size. Null with a one-line reason when no font is found.
  static std::unique_ptr<LabelFont> Load(int pixelHeight, std::string* error);
  ~LabelFont();
  LabelFont(const LabelFont&) = delete;
  LabelFont& operator=(const LabelFont&) = delete;

  int Width(const std::string& text) const;
  // Draws opaque text with its baseline at y, clipped at x + maxWidth and at the
  // picture's edges; returns the x after the last glyph drawn.
  int Draw(Image* image, int x, int y, const std::string& text, uint8_t r, uint8_t g, uint8_t b,
           int maxWidth) const;

 private:
  LabelFont() = default;
  struct Face;
  std::unique_ptr<Face> face_;
};

}  // namespace zrender
