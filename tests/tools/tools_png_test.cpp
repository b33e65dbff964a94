#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "tools/render/Platform.h"
#include "tools/render/Png.h"

namespace zrender {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

Image Pattern(int w, int h) {
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.Pixel(x, y);
      p[0] = static_cast<uint8_t>(x * 255 / std::max(1, w - 1));
      p[1] = static_cast<uint8_t>(y * 255 / std::max(1, h - 1));
      p[2] = static_cast<uint8_t>((x * 7 + y * 13) & 0xFF);
      p[3] = static_cast<uint8_t>((x / 4 + y / 4) % 2 ? 255 : (x * y) & 0xFF);
    }
  return img;
}

TEST(PngTest, EncodeThenDecodeGivesTheSamePixels) {
  const int sizes[][2] = {{1, 1}, {3, 2}, {64, 36}, {257, 5}};
  for (const auto& s : sizes) {
      const Image in = Pattern(s[0], s[1]);
      Image out;
      std::string error;
      ASSERT_TRUE(DecodePng(EncodePng(in, &error), &out, &error)) << error;
      EXPECT_EQ(out.width, in.width);
      EXPECT_EQ(out.height, in.height);
      EXPECT_EQ(out.rgba, in.rgba) << s[0] << "x" << s[1];
    }
}

// A PNG assembled by hand around raw scanlines, for formats our writer never makes.
std::vector<uint8_t> HandMadePng(uint32_t w, uint32_t h, int depth, int colorType, int interlace,
                                 const std::vector<uint8_t>& scanlines,
                                 const std::vector<std::pair<std::string, std::vector<uint8_t>>>& extra) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto put32 = [](std::vector<uint8_t>* v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v->push_back(static_cast<uint8_t>(x >> s));
  };
  auto chunk = [&](const std::string& type, const std::vector<uint8_t>& data) {
    put32(&out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(&out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
  };
  std::vector<uint8_t> ihdr;
  put32(&ihdr, w);
  put32(&ihdr, h);
  ihdr.insert(ihdr.end(), {static_cast<uint8_t>(depth), static_cast<uint8_t>(colorType), 0, 0,
                           static_cast<uint8_t>(interlace)});
  chunk("IHDR", ihdr);
  for (const auto& e : extra) chunk(e.first, e.second);
  uLongf zSize = compressBound(static_cast<uLong>(scanlines.size()));
  std::vector<uint8_t> z(zSize);
  compress(z.data(), &zSize, scanlines.data(), static_cast<uLong>(scanlines.size()));
  z.resize(zSize);
  chunk("IDAT", z);
  chunk("IEND", {});
  return out;
}

TEST(PngTest, ReadsOtherColourTypesAndDepths) {
  struct Case {
    const char* what;
    int depth, colorType;
    std::vector<uint8_t> scanlines;  // 2x2 pixels, filter byte 0 on each row
    std::vector<std::pair<std::string, std::vector<uint8_t>>> extra;
    std::vector<uint8_t> expected;   // RGBA8 top-down
  };
  const Case cases[] = {
      {"grey 8", 8, 0, {0, 0, 255, 0, 128, 64}, {}, {0, 0, 0, 255, 255, 255, 255, 255, 128, 128, 128, 255, 64, 64, 64, 255}},
      {"grey 1", 1, 0, {0, 0x80, 0, 0x40}, {}, {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
      {"grey 16 with key", 16, 0, {0, 0xFF, 0xFF, 0x12, 0x34, 0, 0, 0, 0x80, 0x00}, {{"tRNS", {0x12, 0x34}}},
       {255, 255, 255, 255, 18, 18, 18, 0, 0, 0, 0, 255, 128, 128, 128, 255}},
      {"grey+alpha 8", 8, 4, {0, 10, 20, 30, 40, 0, 50, 60, 70, 80}, {},
       {10, 10, 10, 20, 30, 30, 30, 40, 50, 50, 50, 60, 70, 70, 70, 80}},
      {"rgb 8", 8, 2, {0, 1, 2, 3, 4, 5, 6, 0, 7, 8, 9, 10, 11, 12}, {},
       {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}},
      {"rgba 16", 16, 6, {0, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0x80, 0,
                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {}, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"palette 2 with alpha", 2, 3, {0, 0x10, 0, 0xC0}, {{"PLTE", {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9}}, {"tRNS", {255, 100}}},
       {255, 0, 0, 255, 0, 255, 0, 100, 9, 9, 9, 255, 255, 0, 0, 255}},
      {"rgb 8 with Sub and Up filters", 8, 2, {1, 10, 10, 10, 5, 5, 5, 2, 1, 1, 1, 1, 1, 1}, {},
       {10, 10, 10, 255, 15, 15, 15, 255, 11, 11, 11, 255, 16, 16, 16, 255}},
  };
  for (const Case& c : cases) {
    Image img;
    std::string error;
    ASSERT_TRUE(DecodePng(HandMadePng(2, 2, c.depth, c.colorType, 0, c.scanlines, c.extra), &img, &error))
        << c.what << ": " << error;
    EXPECT_EQ(img.rgba, c.expected) << c.what;
  }
}

TEST(PngTest, ReadsInterlacedImages) {
  const Image in = Pattern(13, 11);
  static const int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::vector<uint8_t> scanlines;
  for (const auto& p : kPasses)
    for (int y = p[1]; y < in.height; y += p[3]) {
      if (p[0] >= in.width) break;
      scanlines.push_back(0);
      for (int x = p[0]; x < in.width; x += p[2]) scanlines.insert(scanlines.end(), in.Pixel(x, y), in.Pixel(x, y) + 4);
    }
  Image out;
  std::string error;
  ASSERT_TRUE(DecodePng(HandMadePng(13, 11, 8, 6, 1, scanlines, {}), &out, &error)) << error;
  EXPECT_EQ(out.rgba, in.rgba);
}

TEST(PngTest, RejectsDamagedFilesWithAMessage) {
  std::string unused;
  const std::vector<uint8_t> good = EncodePng(Pattern(16, 8), &unused);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"text", Bytes("hello, this is not a picture")});
  cases.push_back({"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 20)});
  cases.push_back({"cut in the data", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)});
  std::vector<uint8_t> flipped = good;
  flipped[good.size() / 2] ^= 0x55;
  cases.push_back({"damaged data", flipped});
  std::vector<uint8_t> huge = HandMadePng(20000, 1, 8, 6, 0, std::vector<uint8_t>(80001, 0), {});
  cases.push_back({"too wide", huge});
  cases.push_back({"bad depth", HandMadePng(2, 2, 3, 2, 0, std::vector<uint8_t>(8, 0), {})});
  cases.push_back({"palette missing", HandMadePng(2, 2, 8, 3, 0, std::vector<uint8_t>(6, 0), {})});
  cases.push_back({"bad filter", HandMadePng(2, 2, 8, 0, 0, {9, 0, 0, 9, 0, 0}, {})});
  cases.push_back({"short data", HandMadePng(2, 2, 8, 0, 0, {0, 0, 0}, {})});
  for (const Case& c : cases) {
    Image img;
    std::string error;
    EXPECT_FALSE(DecodePng(c.bytes, &img, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
  }
}

TEST(PngTest, RefusesPicturesAboveThePixelLimitBeforeDecoding) {
  // A few hundred bytes that claim 72 megapixels (each side within limits):
  // refused from the header, not after allocating and inflating.
  const std::vector<uint8_t> bomb = HandMadePng(9000, 8000, 8, 6, 0, std::vector<uint8_t>(1000, 0), {});
  Image img;
  std::string error;
  EXPECT_FALSE(DecodePng(bomb, &img, &error));
  EXPECT_NE(error.find("megapixels"), std::string::npos) << error;
  EXPECT_EQ(img.width, 0) << "nothing decoded";
}

TEST(PngTest, AppliesTheFileGamma) {
  // gAMA of 1.0 marks linear samples: mid-grey must come out brighter for a
  // display; the usual 1/2.2 leaves the samples as they are.
  const std::vector<uint8_t> grey = {0, 128};
  struct Case {
    uint32_t gamma;  // gAMA times 100000
    int low, high;
  } const cases[] = {{100000, 170, 200}, {45455, 126, 130}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> g = {static_cast<uint8_t>(c.gamma >> 24), static_cast<uint8_t>(c.gamma >> 16),
                                    static_cast<uint8_t>(c.gamma >> 8), static_cast<uint8_t>(c.gamma)};
    Image img;
    std::string error;
    ASSERT_TRUE(DecodePng(HandMadePng(1, 1, 8, 0, 0, grey, {{"gAMA", g}}), &img, &error)) << error;
    EXPECT_GE(img.Pixel(0, 0)[0], c.low) << c.gamma;
    EXPECT_LE(img.Pixel(0, 0)[0], c.high) << c.gamma;
  }
}

TEST(PngTest, WritingNeverLeavesAHalfFileUnderTheFinalName) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / ("zyki_png_write_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string error;
  const std::string path = (dir / "a.png").string();
  ASSERT_TRUE(WritePng(path, Pattern(8, 8), &error)) << error;
  Image back;
  ASSERT_TRUE(ReadPng(path, &back, &error)) << error;
  EXPECT_EQ(back.rgba, Pattern(8, 8).rgba);
  EXPECT_FALSE(fs::exists(PartialName(path)));
  // A folder that is missing: one line, and nothing left behind.
  const std::string lost = (dir / "missing" / "b.png").string();
  EXPECT_FALSE(WritePng(lost, Pattern(8, 8), &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(PartialName(lost)));
  // Reading names the file.
  EXPECT_FALSE(ReadPng((dir / "none.png").string(), &back, &error));
  EXPECT_NE(error.find("none.png"), std::string::npos) << error;
  fs::remove_all(dir);
}

TEST(PixelTest, PremultiplyRoundTripsWithinQuantisation) {
  Image img(256, 256);
  for (int a = 0; a < 256; ++a)
    for (int v = 0; v < 256; ++v) {
      uint8_t* p = img.Pixel(v, a);
      p[0] = p[1] = p[2] = static_cast<uint8_t>(v);
      p[3] = static_cast<uint8_t>(a);
    }
  Image pm = img;
  Premultiply(&pm);
  Image back = pm;
  Unpremultiply(&back);
  for (int a = 0; a < 256; ++a)
    for (int v = 0; v < 256; ++v) {
      const uint8_t* p = pm.Pixel(v, a);
      ASSERT_LE(p[0], p[3]) << "premultiplied colour above alpha";
      EXPECT_NEAR(p[0], v * a / 255.0, 0.5 + 1e-9);
      const uint8_t* b = back.Pixel(v, a);
      if (a == 0)
        EXPECT_EQ(b[0], 0) << "transparent pixels come back black";
      else
        EXPECT_NEAR(b[0], v, 255.0 / a / 2 + 0.5) << "v " << v << " a " << a;
      EXPECT_EQ(b[3], a);
    }
}

TEST(PixelTest, UnpremultiplyClampsColourAboveAlpha) {
  Image img(1, 1);
  const uint8_t bad[4] = {200, 10, 0, 100};
  std::memcpy(img.Pixel(0, 0), bad, 4);
  Unpremultiply(&img);
  EXPECT_EQ(img.Pixel(0, 0)[0], 255);
  EXPECT_EQ(img.Pixel(0, 0)[1], 26);
  EXPECT_EQ(img.Pixel(0, 0)[3], 100);
}

TEST(PixelTest, FlipAndResample) {
  Image img = Pattern(5, 3);
  Image flipped = img;
  FlipRows(&flipped);
  EXPECT_EQ(std::memcmp(flipped.Pixel(0, 0), img.Pixel(0, 2), 20), 0);
  EXPECT_EQ(std::memcmp(flipped.Pixel(0, 1), img.Pixel(0, 1), 20), 0);
  FlipRows(&flipped);
  EXPECT_EQ(flipped.rgba, img.rgba);
  EXPECT_EQ(Resample(img, 5, 3).rgba, img.rgba);
  Image flat(4, 4);
  for (size_t i = 0; i < flat.rgba.size(); i += 4) {
    flat.rgba[i] = 80;
    flat.rgba[i + 3] = 160;
  }
  const Image big = Resample(flat, 9, 7);
  ASSERT_EQ(big.width, 9);
  ASSERT_EQ(big.height, 7);
  for (size_t i = 0; i < big.rgba.size(); i += 4) {
    EXPECT_EQ(big.rgba[i], 80);
    EXPECT_EQ(big.rgba[i + 3], 160);
  }
}

}  // namespace
}  // namespace zrender
