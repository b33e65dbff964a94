/*
 * Reads PNG files without a PNG library, using zlib only for the compressed data; built without
 * zlib, decoding just reports that it is unavailable. DecodePng walks the chunks, collecting
 * header, palette, transparency and compressed bytes, and interprets them once the walk is over.
 * It then works out the exact raw size, inflates to it, undoes the row filters in place and
 * converts each row to RGBA8. Interlaced and plain pictures share that path, a plain one being a
 * single pass with step 1.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/render/Png.h"

#ifdef ZYKI_HAVE_ZLIB
#include <zlib.h>
#endif

namespace zrender {

namespace {

// Returns false so that callers can report and leave in one statement; a null error pointer is
// accepted.
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

bool ReadPng(const std::string& path, Image* image, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return Fail(error, "cannot open " + path);
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  // The error state has to be read before fclose, after which the stream may not be touched.
  const bool readError = std::ferror(f) != 0;
  std::fclose(f);
  if (readError) return Fail(error, "cannot read " + path);
  std::string why;
  if (!DecodePng(bytes, image, &why)) return Fail(error, path + ": " + why);
  return true;
}

#ifndef ZYKI_HAVE_ZLIB

bool PngReadingAvailable() { return false; }

bool DecodePng(const std::vector<uint8_t>&, Image*, std::string* error) {
  return Fail(error, "this build cannot read PNG files (built without zlib)");
}

#else

bool PngReadingAvailable() { return true; }

namespace {

// Big-endian, read byte by byte, so p needs no alignment: 00 00 01 2C gives 300.
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

struct Header {
  uint32_t width = 0, height = 0;
  int depth = 0, colorType = 0, interlace = 0;
  int channels = 0;
};

// Inflates in one call into a buffer of exactly the size the header implies. Shorter output is an
// error, so the later row walk can rely on the length.
bool Inflate(const std::vector<uint8_t>& z, size_t expected, std::vector<uint8_t>* out, std::string* error) {
  out->assign(expected, 0);
  z_stream s;
  std::memset(&s, 0, sizeof s);
  if (inflateInit(&s) != Z_OK) return Fail(error, "zlib cannot start");
  s.next_in = const_cast<Bytef*>(z.data());
  s.avail_in = static_cast<uInt>(z.size());
  s.next_out = out->data();
  // The side limit checked by DecodePng keeps expected near 2 GiB at most, within zlib's 32-bit
  // count.
  s.avail_out = static_cast<uInt>(expected);
  const int r = inflate(&s, Z_FINISH);
  const size_t produced = expected - s.avail_out;
  inflateEnd(&s);
  // Z_BUF_ERROR with a full buffer is accepted: every expected byte is there, even if the stream
  // did not reach its end.
  if (r != Z_STREAM_END && !(r == Z_BUF_ERROR && produced == expected))
    return Fail(error, "corrupt image data");
  if (produced != expected) return Fail(error, "image data too short");
  return true;
}

// Picks whichever neighbour is nearest to a + b - c, with ties going to a, then b. For a=10, b=20,
// c=15 the estimate is 15, so c wins. The tie order is part of the format and must match the
// encoder's.
int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Restores one pass in place, where each row is a filter byte followed by rowBytes of data. Rows
// must go top to bottom and bytes left to right, because predictions use bytes already restored.
bool Unfilter(uint8_t* data, size_t rowBytes, uint32_t rows, int bpp, std::string* error) {
  // The first row of a pass has no row above it; zeros stand in.
  std::vector<uint8_t> zero(rowBytes, 0);
  const uint8_t* prior = zero.data();
  for (uint32_t y = 0; y < rows; ++y) {
    const int type = data[0];
    uint8_t* row = data + 1;
    for (size_t i = 0; i < rowBytes; ++i) {
      const int a = i >= static_cast<size_t>(bpp) ? row[i - bpp] : 0;
      const int b = prior[i];
      const int c = i >= static_cast<size_t>(bpp) ? prior[i - bpp] : 0;
      int pred;
      switch (type) {
        case 0: pred = 0; break;
        case 1: pred = a; break;
        case 2: pred = b; break;
        // The sum is taken in int, so 200 and 100 average to 150 without wrapping.
        case 3: pred = (a + b) / 2; break;
        case 4: pred = Paeth(a, b, c); break;
        default: return Fail(error, "unknown row filter " + std::to_string(type));
      }
      // Wraps modulo 256 by design: 200 plus a prediction of 100 stores 44.
      row[i] = static_cast<uint8_t>(row[i] + pred);
    }
    prior = row;
    data += rowBytes + 1;
  }
  return true;
}

// Sample number i of a row at the image's bit depth, at full precision.
uint32_t Sample(const uint8_t* row, size_t i, int depth) {
  switch (depth) {
    case 16: return static_cast<uint32_t>(row[2 * i]) << 8 | row[2 * i + 1];
    case 8: return row[i];
    default: {
      // Small samples are packed from the high bits down. At depth 2, sample 5 starts at bit 10:
      // byte 1, shift 4.
      const size_t bit = i * depth;
      const int shift = 8 - depth - static_cast<int>(bit % 8);
      return (row[bit / 8] >> shift) & ((1u << depth) - 1);
    }
  }
}

// Scales the full range to 0..255, rounded to nearest; at depth 2, the value 1 becomes 85. The
// largest 16-bit product still fits in 32 bits.
uint8_t To8(uint32_t v, int depth) {
  const uint32_t maxV = (1u << depth) - 1;
  return static_cast<uint8_t>((v * 255 + maxV / 2) / maxV);
}

struct Palette {
  std::vector<uint8_t> rgba;  // 4 bytes per entry
};

// A single colour treated as fully transparent, held at the file's own depth.
struct Transparency {
  bool hasKey = false;
  uint32_t key[3] = {0, 0, 0};
};

// Each output pixel has its own pointer in dst, so the same code fills neighbouring pixels or the
// scattered ones of an interlaced pass.
void ConvertRow(const uint8_t* row, uint32_t count, const Header& h, const Palette& pal, const Transparency& tr,
                uint8_t* const* dst) {
  for (uint32_t x = 0; x < count; ++x) {
    uint8_t* d = dst[x];
    const size_t s = static_cast<size_t>(x) * h.channels;
    switch (h.colorType) {
      case 0: {
        const uint32_t g = Sample(row, s, h.depth);
        d[0] = d[1] = d[2] = To8(g, h.depth);
        // Compared before the reduction to 8 bits. The 16-bit values 0x1234 and 0x1235 both become
        // 18, yet only the one equal to the key turns transparent.
        d[3] = tr.hasKey && g == tr.key[0] ? 0 : 255;
        break;
      }
      case 2: {
        const uint32_t r = Sample(row, s, h.depth), g = Sample(row, s + 1, h.depth), b = Sample(row, s + 2, h.depth);
        d[0] = To8(r, h.depth);
        d[1] = To8(g, h.depth);
        d[2] = To8(b, h.depth);
        d[3] = tr.hasKey && r == tr.key[0] && g == tr.key[1] && b == tr.key[2] ? 0 : 255;
        break;
      }
      case 3: {
        const uint32_t idx = Sample(row, s, h.depth);
        if (idx * 4 + 3 < pal.rgba.size()) {
          std::memcpy(d, &pal.rgba[idx * 4], 4);
        } else {  // index past the palette: opaque black
          d[0] = d[1] = d[2] = 0;
          d[3] = 255;
        }
        break;
      }
      case 4:
        d[0] = d[1] = d[2] = To8(Sample(row, s, h.depth), h.depth);
        d[3] = To8(Sample(row, s + 1, h.depth), h.depth);
        break;
      default:  // 6
        for (int c = 0; c < 4; ++c) d[c] = To8(Sample(row, s + c, h.depth), h.depth);
        break;
    }
  }
}

// Later arithmetic leans on these combinations: a depth of 0, for one, would make To8 divide by
// zero.
bool ValidHeader(const Header& h) {
  switch (h.colorType) {
    case 0: return h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8 || h.depth == 16;
    case 3: return h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8;
    case 2:
    case 4:
    case 6: return h.depth == 8 || h.depth == 16;
    default: return false;
  }
}

}  // namespace

bool DecodePng(const std::vector<uint8_t>& file, Image* image, std::string* error) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return Fail(error, "not a PNG file");
  Header h;
  Palette pal;
  Transparency tr;
  std::vector<uint8_t> z;
  bool haveHeader = false, haveEnd = false;
  std::vector<uint8_t> trns;
  size_t pos = 8;
  while (pos + 12 <= file.size()) {
    const uint32_t len = Get32(&file[pos]);
    // The loop condition guarantees 12 bytes for length, type and checksum, so the subtraction
    // cannot wrap; adding len to pos instead might.
    if (len > file.size() - pos - 12) return Fail(error, "truncated chunk");
    const uint8_t* type = &file[pos + 4];
    const uint8_t* data = &file[pos + 8];
    // The checksum covers the four type bytes as well as the data, but not the length.
    if (Crc32(type, len + 4) != Get32(data + len)) return Fail(error, "chunk checksum mismatch");
    const std::string name(reinterpret_cast<const char*>(type), 4);
    if (name == "IHDR") {
      if (len != 13) return Fail(error, "bad header chunk");
      h.width = Get32(data);
      h.height = Get32(data + 4);
      h.depth = data[8];
      h.colorType = data[9];
      h.interlace = data[12];
      if (!ValidHeader(h) || data[10] != 0 || data[11] != 0 || h.interlace > 1)
        return Fail(error, "unsupported PNG format");
      haveHeader = true;
    } else if (name == "PLTE") {
      pal.rgba.clear();
      // Entries start opaque, and an incomplete last triple is dropped: 7 bytes give two entries.
      for (uint32_t i = 0; i + 2 < len; i += 3) pal.rgba.insert(pal.rgba.end(), {data[i], data[i + 1], data[i + 2], 255});
    } else if (name == "tRNS") {
      // Only stored here; its meaning depends on the colour type and is settled after the walk.
      trns.assign(data, data + len);
    } else if (name == "IDAT") {
      // The chunks are slices of one zlib stream and may split it anywhere, so they are joined
      // before inflating.
      z.insert(z.end(), data, data + len);
    } else if (name == "IEND") {
      haveEnd = true;
      break;
    } else if (!(type[0] & 0x20)) {
      // Bit 0x20 of the first letter, lower case, marks a chunk that may be skipped. gAMA passes
      // unread this way, so gamma is not applied here.
      return Fail(error, "unknown critical chunk " + name);
    }
    pos += 12 + len;
  }
  if (!haveHeader) return Fail(error, "missing header chunk");
  // A file with no end chunk but some image data goes on; Inflate decides whether the data is
  // enough.
  if (!haveEnd && z.empty()) return Fail(error, "truncated file");
  if (h.width == 0 || h.height == 0 || h.width > static_cast<uint32_t>(kMaxImageSide) ||
      h.height > static_cast<uint32_t>(kMaxImageSide))
    return Fail(error, "image size " + std::to_string(h.width) + "x" + std::to_string(h.height) +
                           " outside 1.." + std::to_string(kMaxImageSide));
  h.channels = h.colorType == 2 ? 3 : h.colorType == 4 ? 2 : h.colorType == 6 ? 4 : 1;
  if (h.colorType == 3) {
    if (pal.rgba.empty()) return Fail(error, "palette image without palette");
    // Entries beyond a short tRNS stay opaque, and surplus alpha values are ignored.
    for (size_t i = 0; i < trns.size() && i * 4 + 3 < pal.rgba.size(); ++i) pal.rgba[i * 4 + 3] = trns[i];
  } else if (!trns.empty()) {
    if (h.colorType == 0 && trns.size() >= 2) {
      tr.hasKey = true;
      tr.key[0] = static_cast<uint32_t>(trns[0]) << 8 | trns[1];
    } else if (h.colorType == 2 && trns.size() >= 6) {
      tr.hasKey = true;
      for (int c = 0; c < 3; ++c) tr.key[c] = static_cast<uint32_t>(trns[2 * c]) << 8 | trns[2 * c + 1];
    }
  }

  // Adam7 passes as (x start, y start, x step, y step); a plain image is one pass.
  static const int kAdam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                   {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  static const int kPlain[1][4] = {{0, 0, 1, 1}};
  const int passes = h.interlace ? 7 : 1;
  const int(*layout)[4] = h.interlace ? kAdam7 : kPlain;
  const size_t bitsPerPixel = static_cast<size_t>(h.channels) * h.depth;
  // Filters work on whole bytes, so the distance to the pixel on the left is at least 1: 1-bit
  // grey gives 1, 16-bit RGBA gives 8.
  const int bpp = static_cast<int>(std::max<size_t>(1, bitsPerPixel / 8));
  size_t expected = 0;
  uint32_t pw[7], ph[7];
  for (int p = 0; p < passes; ++p) {
    const int* L = layout[p];
    // Rounds up the columns this pass touches. With start 4 and step 8, width 5 gives 1 and width
    // 4 gives 0; the comparison keeps the unsigned subtraction from wrapping.
    pw[p] = h.width > static_cast<uint32_t>(L[0]) ? (h.width - L[0] + L[2] - 1) / L[2] : 0;
    ph[p] = h.height > static_cast<uint32_t>(L[1]) ? (h.height - L[1] + L[3] - 1) / L[3] : 0;
    // Each row costs one filter byte plus its bits rounded up to bytes: ten 1-bit pixels take 1 +
    // 2. An empty pass has no filter bytes either.
    if (pw[p] && ph[p]) expected += (1 + (pw[p] * bitsPerPixel + 7) / 8) * ph[p];
  }
  std::vector<uint8_t> raw;
  if (!Inflate(z, expected, &raw, error)) return false;

  // Built locally and moved out at the end, so a bad filter leaves the caller's image unchanged.
  Image out(static_cast<int>(h.width), static_cast<int>(h.height));
  std::vector<uint8_t*> dst(h.width);
  uint8_t* cursor = raw.data();
  for (int p = 0; p < passes; ++p) {
    if (!pw[p] || !ph[p]) continue;
    const int* L = layout[p];
    const size_t rowBytes = (pw[p] * bitsPerPixel + 7) / 8;
    if (!Unfilter(cursor, rowBytes, ph[p], bpp, error)) return false;
    for (uint32_t y = 0; y < ph[p]; ++y) {
      const int iy = L[1] + static_cast<int>(y) * L[3];
      for (uint32_t x = 0; x < pw[p]; ++x) dst[x] = out.Pixel(L[0] + static_cast<int>(x) * L[2], iy);
      ConvertRow(cursor + 1 + y * (rowBytes + 1), pw[p], h, pal, tr, dst.data());
    }
    // Moves on by the same amount the pass added to expected, which keeps the cursor in step with
    // raw.
    cursor += (rowBytes + 1) * ph[p];
  }
  *image = std::move(out);
  return true;
}

#endif

}  // namespace zrender
