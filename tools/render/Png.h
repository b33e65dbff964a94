// PNG files: our own writer (RGBA8, straight alpha) and a reader that turns any
// non-animated PNG into RGBA8 with straight alpha. Reading needs zlib's inflate;
// builds without zlib (ZYKI_HAVE_ZLIB undefined) can only write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/render/Image.h"
#include "tools/render/Zlib.h"

namespace zrender {

// Largest side the reader accepts; also the renderer's size limit.
constexpr int kMaxImageSide = 16384;

std::vector<uint8_t> EncodePng(const Image& straight, Deflate mode = Deflate::kFixed);
bool WritePng(const std::string& path, const Image& straight, std::string* error);

bool PngReadingAvailable();
bool DecodePng(const std::vector<uint8_t>& file, Image* straight, std::string* error);
bool ReadPng(const std::string& path, Image* straight, std::string* error);

}  // namespace zrender
