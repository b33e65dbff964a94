// Our own zlib stream writer (RFC 1950/1951) and the checksums PNG needs, so
// writing frames depends on nothing outside the project.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zrender {

// CRC-32 (IEEE, reflected 0xEDB88320), continuing from crc (0 to start).
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
// Adler-32, continuing from adler (1 to start).
uint32_t Adler32(const uint8_t* data, size_t size, uint32_t adler = 1);

enum class Deflate {
  kStored,  // uncompressed blocks only
  kFixed,   // LZ77 with the fixed Huffman code; falls back to stored when that is smaller
};

// A complete zlib stream: header, deflate blocks, Adler-32 trailer.
std::vector<uint8_t> ZlibCompress(const uint8_t* data, size_t size, Deflate mode = Deflate::kFixed);

}  // namespace zrender
