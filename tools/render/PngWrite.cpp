/*
 * Encodes RGBA8 images as PNG bytes and writes them to a file. EncodePng emits the signature and
 * header, passes the pixels through FilterRows and ZlibCompress, and wraps the result in
 * checksummed chunks. Filtering compresses nothing itself; it turns pixels into small differences
 * that deflate handles better.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tools/render/Png.h"

namespace zrender {

namespace {

// Most significant byte first, as PNG requires: 300 is written as 00 00 01 2C.
void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

void Chunk(std::vector<uint8_t>* out, const char type[4], const uint8_t* data, size_t size) {
  Put32(out, static_cast<uint32_t>(size));
  // Marks where the type begins, because the checksum covers type and data but not the length
  // before them.
  const size_t start = out->size();
  out->insert(out->end(), type, type + 4);
  if (size) out->insert(out->end(), data, data + size);
  Put32(out, Crc32(out->data() + start, size + 4));
}

// For a=100, b=90, c=98 the estimate is 92 and b is nearest. The decoder repeats this choice, so
// changing the tie order would corrupt pictures.
int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Picks per row the filter with the smallest sum of absolute residuals, the
// usual cheap predictor of what deflates best.
std::vector<uint8_t> FilterRows(const Image& img) {
  const size_t stride = static_cast<size_t>(img.width) * 4;
  std::vector<uint8_t> out;
  out.reserve((stride + 1) * img.height);
  std::vector<uint8_t> zero(stride, 0), candidate(stride), best(stride);
  for (int y = 0; y < img.height; ++y) {
    const uint8_t* row = img.rgba.data() + stride * y;
    // Predictions use the original pixels rather than filtered output, since the decoder has
    // restored those by the time it needs them.
    const uint8_t* up = y > 0 ? row - stride : zero.data();
    uint64_t bestScore = UINT64_MAX;
    int bestType = 0;
    for (int type = 0; type < 5; ++type) {
      uint64_t score = 0;
      for (size_t i = 0; i < stride; ++i) {
        const int a = i >= 4 ? row[i - 4] : 0;
        const int b = up[i];
        const int c = i >= 4 ? up[i - 4] : 0;
        int pred = 0;
        switch (type) {
          case 1: pred = a; break;
          case 2: pred = b; break;
          case 3: pred = (a + b) / 2; break;
          case 4: pred = Paeth(a, b, c); break;
          default: break;
        }
        // Wraps modulo 256; the decoder's addition wraps back to the same pixel.
        const uint8_t r = static_cast<uint8_t>(row[i] - pred);
        candidate[i] = r;
        // Reads the byte as a signed distance, so 250 counts as 6.
        score += r < 128 ? r : 256 - r;
      }
      // Strictly less, so a tie keeps the lower filter number.
      if (score < bestScore) {
        bestScore = score;
        bestType = type;
        // The swap avoids a copy; the old contents left in candidate are fully overwritten by the
        // next filter.
        best.swap(candidate);
      }
    }
    out.push_back(static_cast<uint8_t>(bestType));
    out.insert(out.end(), best.begin(), best.end());
  }
  return out;
}

}  // namespace

std::vector<uint8_t> EncodePng(const Image& img, Deflate mode) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  Put32(&ihdr, static_cast<uint32_t>(img.width));
  Put32(&ihdr, static_cast<uint32_t>(img.height));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
  Chunk(&out, "IHDR", ihdr.data(), ihdr.size());
  const std::vector<uint8_t> raw = FilterRows(img);
  const std::vector<uint8_t> z = ZlibCompress(raw.data(), raw.size(), mode);
  // Splits the one zlib stream into pieces of at most 1 MiB: 2.5 MiB makes three chunks, which a
  // reader joins again.
  constexpr size_t kIdatMax = size_t(1) << 20;
  for (size_t pos = 0; pos < z.size(); pos += kIdatMax)
    Chunk(&out, "IDAT", z.data() + pos, std::min(kIdatMax, z.size() - pos));
  Chunk(&out, "IEND", nullptr, 0);
  return out;
}

bool WritePng(const std::string& path, const Image& img, std::string* error) {
  const std::vector<uint8_t> bytes = EncodePng(img);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    if (error) *error = "cannot create " + path;
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered bytes may reach the disk only at close, so its result counts as part of the write.
  const bool closed = std::fclose(f) == 0;
  if (!(ok && closed)) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace zrender
