// PNG files through libspng: any PNG (grey, palette, 16-bit, interlaced, with
// gamma or transparency chunks) in as RGBA8 with straight alpha; RGBA8 out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/render/Image.h"

namespace zrender {

// Largest side the renderer makes or reads.
constexpr int kMaxImageSide = 16384;
// Largest picture the reader decodes (width * height). A PNG of a few kilobytes
// can claim gigapixels; refusing before the decode keeps that from eating memory.
constexpr uint64_t kMaxPngPixels = 64ull * 1024 * 1024;

bool DecodePng(const std::vector<uint8_t>& file, Image* straight, std::string* error);
bool ReadPng(const std::string& path, Image* straight, std::string* error);

std::vector<uint8_t> EncodePng(const Image& straight, std::string* error);
// Writes beside the final name first and renames, so an interrupted or failed
// write never leaves a truncated picture under the final name.
bool WritePng(const std::string& path, const Image& straight, std::string* error);

}  // namespace zrender
