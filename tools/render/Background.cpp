/*
 * Reads a background choice from text, writes it back as text, and flattens pictures onto it.
 * Parsing stores black as zero colour components, and CompositeOver relies on this: it takes r, g
 * and b for every kind but the checker.
 */
#include "tools/render/Background.h"

#include <cctype>
#include <cstdio>

namespace zrender {

namespace {

// Squares of 8 pixels: visible at thumbnail size, fine enough not to compete.
constexpr int kCheckerSquare = 8;

// Returns 0 to 15 for either letter case, or -1 for other characters.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// On failure the background is left as it was. The named kinds reset the whole struct first, so no
// earlier colour remains.
bool ParseBackground(const std::string& text, Background* bg, std::string* error) {
  if (text == "black") {
    *bg = Background{};
    return true;
  }
  if (text == "checker") {
    *bg = Background{};
    bg->kind = Background::Kind::kChecker;
    return true;
  }
  if (text.size() == 7 && text[0] == '#') {
    int v[6];
    bool ok = true;
    // Stops converting at the first bad digit; the unset entries of v are not read because ok is
    // then false. "#1a2B3c" gives 1, 10, 2, 11, 3, 12 and so the components 26, 43 and 60.
    for (int i = 0; i < 6; ++i) ok = ok && (v[i] = HexDigit(text[static_cast<size_t>(i) + 1])) >= 0;
    if (ok) {
      bg->kind = Background::Kind::kColour;
      bg->r = static_cast<uint8_t>(v[0] * 16 + v[1]);
      bg->g = static_cast<uint8_t>(v[2] * 16 + v[3]);
      bg->b = static_cast<uint8_t>(v[4] * 16 + v[5]);
      return true;
    }
  }
  if (error) *error = "bad background '" + text + "': use black, checker or #rrggbb";
  return false;
}

std::string DescribeBackground(const Background& bg) {
  switch (bg.kind) {
    case Background::Kind::kBlack: return "black";
    case Background::Kind::kChecker: return "checker";
    case Background::Kind::kColour: break;
  }
  // Room for '#', six digits and the terminating zero.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", bg.r, bg.g, bg.b);
  return text;
}

void CompositeOver(const Background& bg, Image* img) {
  for (int y = 0; y < img->height; ++y)
    for (int x = 0; x < img->width; ++x) {
      uint8_t* p = img->Pixel(x, y);
      unsigned under[3] = {bg.r, bg.g, bg.b};
      if (bg.kind == Background::Kind::kChecker) {
        // The parity of the square's column plus row picks the grey: pixel (0,0) gets 153, (8,0)
        // gets 102 and (8,8) gets 153 again.
        const unsigned grey = ((x / kCheckerSquare + y / kCheckerSquare) % 2) ? 102 : 153;
        under[0] = under[1] = under[2] = grey;
      }
      const unsigned a = p[3];
      // Adding 127 rounds to nearest: 200 at alpha 128 over 153 is (25600 + 19431 + 127) / 255 =
      // 177. Alpha 255 keeps the value exactly and alpha 0 gives the background.
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * a + under[c] * (255 - a) + 127) / 255);
      p[3] = 255;
    }
}

}  // namespace zrender
