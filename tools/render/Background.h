// What shows through transparent output where the destination cannot keep
// alpha (most video codecs), or everywhere when the user asks for it.
#pragma once

#include <cstdint>
#include <string>

#include "tools/render/Image.h"

namespace zrender {

struct Background {
  enum class Kind { kBlack, kChecker, kColour };
  Kind kind = Kind::kBlack;
  uint8_t r = 0, g = 0, b = 0;  // kColour only
};

// "black", "checker" or "#rrggbb"; false with a one-line reason otherwise.
bool ParseBackground(const std::string& text, Background* background, std::string* error);
std::string DescribeBackground(const Background& background);

// Straight-alpha picture over the background; the result is opaque.
void CompositeOver(const Background& background, Image* straight);

}  // namespace zrender
