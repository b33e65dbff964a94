/*
 * Converts between PNG bytes and RGBA8 images with libspng, in memory, with thin file wrappers
 * around both directions. Decoding goes from limits to header to size checks, and only then
 * allocates the picture and decodes into it. Encoding lets the library grow its own buffer, copies
 * that into a vector and hands it to WriteFileAtomically. Each call makes its own context, so
 * nothing is shared between calls.
 */
#include "tools/render/Png.h"

#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "host/Fail.h"
#include "tools/render/Platform.h"

namespace zrender {

namespace {

using zhost::Fail;

// Lets unique_ptr release the context on every early return below.
struct CtxFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxFree>;

}  // namespace

bool DecodePng(const std::vector<uint8_t>& file, Image* out, std::string* error) {
  Ctx ctx(spng_ctx_new(0));
  if (!ctx) return Fail(error, "out of memory");
  // Ancillary chunks (text, ICC profiles) are bounded too, not just the picture.
  spng_set_chunk_limits(ctx.get(), 16u << 20, 64u << 20);
  // Limits have to be in place before the header is parsed, since that is where they are applied.
  spng_set_image_limits(ctx.get(), kMaxImageSide, kMaxImageSide);
  spng_set_png_buffer(ctx.get(), file.data(), file.size());
  spng_ihdr ihdr{};
  int r = spng_get_ihdr(ctx.get(), &ihdr);
  if (r == SPNG_EWIDTH || r == SPNG_EHEIGHT || r == SPNG_EUSER_WIDTH || r == SPNG_EUSER_HEIGHT)
    return Fail(error, "picture is larger than " + std::to_string(kMaxImageSide) + " pixels on a side");
  if (r) return Fail(error, std::string("not a readable PNG (") + spng_strerror(r) + ")");
  // Widened to 64 bits before multiplying. The side limit alone would still let 16384x16384
  // through, four times the pixel limit; 8192x8192 is exactly at the limit and passes.
  const uint64_t pixels = static_cast<uint64_t>(ihdr.width) * ihdr.height;
  if (pixels > kMaxPngPixels)
    return Fail(error, "picture of " + std::to_string(ihdr.width) + "x" + std::to_string(ihdr.height) +
                           " is above the limit of " + std::to_string(kMaxPngPixels / (1024 * 1024)) + " megapixels");
  size_t size = 0;
  r = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size);
  if (r) return Fail(error, std::string("not a readable PNG (") + spng_strerror(r) + ")");
  Image img(static_cast<int>(ihdr.width), static_cast<int>(ihdr.height));
  // The decoder writes size bytes straight into this buffer, so the two lengths must agree.
  if (img.rgba.size() != size) return Fail(error, "unexpected decoded size");
  // tRNS becomes alpha; gAMA is applied so the colours match what viewers show.
  r = spng_decode_image(ctx.get(), img.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_GAMMA);
  // The caller's image is assigned only after this check, so a failed decode leaves it as it was.
  if (r) return Fail(error, std::string("corrupt or truncated PNG (") + spng_strerror(r) + ")");
  *out = std::move(img);
  return true;
}

bool ReadPng(const std::string& path, Image* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, "cannot open " + path);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.eof() && in.fail()) return Fail(error, "cannot read " + path);
  std::string why;
  if (!DecodePng(bytes, out, &why)) return Fail(error, path + ": " + why);
  return true;
}

// An empty vector is the failure signal; the reason is already in error by then, which is why
// WritePng can return without adding one.
std::vector<uint8_t> EncodePng(const Image& img, std::string* error) {
  Ctx ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) {
    Fail(error, "out of memory");
    return {};
  }
  // Has to be set before encoding starts, or the library has nowhere to put the output.
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  // Frames are written often and read rarely: a fast level costs little size.
  spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 3);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(img.width);
  ihdr.height = static_cast<uint32_t>(img.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  int r = spng_set_ihdr(ctx.get(), &ihdr);
  // SPNG_FMT_PNG says the pixels are already laid out as the header describes;
  // SPNG_ENCODE_FINALIZE also writes the closing chunk.
  if (!r) r = spng_encode_image(ctx.get(), img.rgba.data(), img.rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  if (r) {
    Fail(error, std::string("cannot encode PNG (") + spng_strerror(r) + ")");
    return {};
  }
  size_t size = 0;
  // The buffer now belongs to this function, which copies it and releases it with free.
  void* buffer = spng_get_png_buffer(ctx.get(), &size, &r);
  if (!buffer || r) {
    Fail(error, std::string("cannot encode PNG (") + spng_strerror(r) + ")");
    return {};
  }
  std::vector<uint8_t> out(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
  std::free(buffer);
  return out;
}

bool WritePng(const std::string& path, const Image& img, std::string* error) {
  const std::vector<uint8_t> bytes = EncodePng(img, error);
  if (bytes.empty()) return false;
  return WriteFileAtomically(path, bytes.data(), bytes.size(), error);
}

}  // namespace zrender
