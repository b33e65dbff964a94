/*
 * Turns a byte buffer into a complete zlib stream, and computes the CRC-32 and Adler-32 checksums.
 * ZlibCompress writes the two-byte header, hands the body to DeflateFixed or DeflateStored, and
 * appends the Adler-32 of the uncompressed input. DeflateFixed searches earlier input for repeats
 * and sends literals and matches through a BitWriter, which appends finished bytes to the same
 * output vector. The fixed result is thrown away and rewritten as stored blocks when it comes out
 * larger than those would be.
 */
#include "tools/render/Zlib.h"

#include <algorithm>
#include <array>

namespace zrender {

namespace {

std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

// Collects bits least significant first, as deflate packs them.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>* out) : out_(out) {}
  void Bits(uint32_t value, int count) {
    // Fewer than 8 bits are pending between calls, so the 64-bit accumulator has ample room. The
    // value must have no bits set above count, or they would be ORed into whatever is written
    // next.
    acc_ |= static_cast<uint64_t>(value) << fill_;
    fill_ += count;
    while (fill_ >= 8) {
      out_->push_back(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      fill_ -= 8;
    }
  }
  // Huffman codes are defined most significant bit first.
  void Code(uint32_t code, int length) {
    // Bits sends the lowest bit first, so the code is mirrored to put its top bit first: 0x30 in 8
    // bits (00110000) goes out as 0x0C (00001100).
    uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
    Bits(reversed, length);
  }
  void AlignToByte() {
    if (fill_ > 0) Bits(0, 8 - fill_);
  }

 private:
  std::vector<uint8_t>* out_;
  uint64_t acc_ = 0;
  int fill_ = 0;
};

void WriteLiteralLength(BitWriter& w, int symbol) {
  if (symbol < 144)
    w.Code(0x30 + symbol, 8);
  else if (symbol < 256)
    w.Code(0x190 + (symbol - 144), 9);
  else if (symbol < 280)
    w.Code(symbol - 256, 7);
  else
    w.Code(0xC0 + (symbol - 280), 8);
}

constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                               193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Needs length 3 to 258 and distance 1 to 32768, or the searches run off the tables. Each picks
// the largest base not above the value and sends the remainder as extra bits. Length 20 gives li
// 12, symbol 269 and remainder 1 in 2 bits; distance 100 gives di 13 and remainder 3 in 5 bits.
// Searching downwards gives 258 its own symbol, 285.
void WriteMatch(BitWriter& w, int length, int distance) {
  int li = 28;
  while (kLengthBase[li] > length) --li;
  WriteLiteralLength(w, 257 + li);
  if (kLengthExtra[li]) w.Bits(length - kLengthBase[li], kLengthExtra[li]);
  int di = 29;
  while (kDistBase[di] > distance) --di;
  w.Code(di, 5);
  if (kDistExtra[di]) w.Bits(distance - kDistBase[di], kDistExtra[di]);
}

constexpr int kWindow = 32768;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr int kHashBits = 15;
constexpr int kMaxChain = 16;

// Reads three bytes, so callers first check that pos + kMinMatch stays within the input. The top
// 15 bits of the product index head.
uint32_t Hash3(const uint8_t* p) {
  return ((static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2]) * 2654435761u) >>
         (32 - kHashBits);
}

// One fixed-Huffman block over the whole input, greedy matching on hash chains.
void DeflateFixed(const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
  BitWriter w(out);
  w.Bits(1, 1);  // final block
  w.Bits(1, 2);  // fixed Huffman
  std::vector<int32_t> head(size_t(1) << kHashBits, -1);
  std::vector<int32_t> prev(kWindow, -1);
  auto insert = [&](size_t pos) {
    const uint32_t h = Hash3(data + pos);
    // The old head must be saved as this position's link before it is overwritten, or the chain of
    // earlier positions is lost.
    prev[pos & (kWindow - 1)] = head[h];
    head[h] = static_cast<int32_t>(pos);
  };
  size_t pos = 0;
  while (pos < size) {
    int bestLen = 0, bestDist = 0;
    if (pos + kMinMatch <= size) {
      const int maxLen = static_cast<int>(std::min<size_t>(kMaxMatch, size - pos));
      int32_t cand = head[Hash3(data + pos)];
      for (int chain = 0; cand >= 0 && chain < kMaxChain; ++chain) {
        const size_t dist = pos - static_cast<size_t>(cand);
        if (dist > kWindow - 1) break;
        // A candidate can only beat the best length if it also matches at that offset, so this one
        // comparison skips hopeless ones. The read stays in range because the loop ends once
        // bestLen reaches maxLen.
        if (data[cand + bestLen] == data[pos + bestLen]) {
          int len = 0;
          while (len < maxLen && data[cand + len] == data[pos + len]) ++len;
          if (len > bestLen) {
            bestLen = len;
            bestDist = static_cast<int>(dist);
            if (len == maxLen) break;
          }
        }
        const int32_t next = prev[cand & (kWindow - 1)];
        if (next >= cand) break;  // slot reused by a newer position
        cand = next;
      }
    }
    if (bestLen >= kMinMatch) {
      WriteMatch(w, bestLen, bestDist);
      // Positions inside the match are indexed too, so later matches can start there.
      for (int i = 0; i < bestLen; ++i, ++pos)
        if (pos + kMinMatch <= size) insert(pos);
    } else {
      WriteLiteralLength(w, data[pos]);
      if (pos + kMinMatch <= size) insert(pos);
      ++pos;
    }
  }
  // Symbol 256 ends the block; the alignment then flushes the last partial byte so the checksum
  // starts on a byte boundary.
  WriteLiteralLength(w, 256);
  w.AlignToByte();
}

void DeflateStored(const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
  size_t pos = 0;
  // The body runs once even for empty input, which yields a final block of length zero: 01 00 00
  // FF FF.
  do {
    const size_t n = std::min<size_t>(65535, size - pos);
    const bool last = pos + n == size;
    out->push_back(last ? 1 : 0);  // BFINAL, BTYPE 00, padding to the byte
    out->push_back(static_cast<uint8_t>(n));
    out->push_back(static_cast<uint8_t>(n >> 8));
    out->push_back(static_cast<uint8_t>(~n));
    out->push_back(static_cast<uint8_t>(~n >> 8));
    out->insert(out->end(), data + pos, data + pos + n);
    pos += n;
  } while (pos < size);
}

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
  static const std::array<uint32_t, 256> table = MakeCrcTable();
  // Undoes the inversion applied on return, so a previous result can be passed back in to continue
  // over the next piece.
  uint32_t c = crc ^ 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

uint32_t Adler32(const uint8_t* data, size_t size, uint32_t adler) {
  constexpr uint32_t kMod = 65521;
  uint32_t a = adler & 0xFFFF, b = adler >> 16;
  while (size > 0) {
    // 5552 bytes is the most that cannot overflow 32 bits before the reduction.
    const size_t n = std::min<size_t>(size, 5552);
    for (size_t i = 0; i < n; ++i) {
      a += data[i];
      b += a;
    }
    a %= kMod;
    b %= kMod;
    data += n;
    size -= n;
  }
  return b << 16 | a;
}

std::vector<uint8_t> ZlibCompress(const uint8_t* data, size_t size, Deflate mode) {
  std::vector<uint8_t> out = {0x78, 0x01};  // deflate, 32 KiB window, no dictionary
  if (mode == Deflate::kFixed && size > 0) {
    DeflateFixed(data, size, &out);
    const size_t storedSize = 2 + size + 5 * (size / 65535 + 1);
    if (out.size() > storedSize) {
      // Keeps only the two header bytes, which both modes share.
      out.resize(2);
      DeflateStored(data, size, &out);
    }
  } else {
    DeflateStored(data, size, &out);
  }
  const uint32_t adler = Adler32(data, size);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(adler >> shift));
  return out;
}

}  // namespace zrender
