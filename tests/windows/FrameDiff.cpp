// Compares two sets of rendered PNG frames pixel by pixel and prints, per frame, the largest
// channel difference, the mean channel difference and the share of pixels that differ by more
// than a small step. Fails when a frame is missing, sizes differ, or a limit is exceeded.
//
//   zyki_frame_diff <folder A> <folder B> <file>... [--mean M] [--share S] [--step T]
//     --mean M    largest allowed mean channel difference, in 8-bit levels (default 0.5)
//     --share S   largest allowed share of pixels off by more than T, in percent (default 0.5)
//     --step T    a pixel is "off" when any channel differs by more than T levels (default 8)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/render/Png.h"

namespace {

struct Limits {
  double mean = 0.5;
  double share = 0.5;
  int step = 8;
};

struct Difference {
  int max = 0;
  double mean = 0;
  long long off = 0;
  long long pixels = 0;
};

Difference Compare(const zrender::Image& a, const zrender::Image& b, int step) {
  Difference d;
  d.pixels = static_cast<long long>(a.width) * a.height;
  double sum = 0;
  for (long long p = 0; p < d.pixels; ++p) {
    int pixelMax = 0;
    for (int c = 0; c < 4; ++c) {
      const int delta = std::abs(int(a.rgba[p * 4 + c]) - int(b.rgba[p * 4 + c]));
      sum += delta;
      pixelMax = std::max(pixelMax, delta);
    }
    d.max = std::max(d.max, pixelMax);
    if (pixelMax > step) ++d.off;
  }
  d.mean = d.pixels ? sum / (4.0 * d.pixels) : 0;
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  Limits limits;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--mean" || arg == "--share" || arg == "--step") && i + 1 < argc) {
      const double v = std::atof(argv[++i]);
      if (arg == "--mean") limits.mean = v;
      if (arg == "--share") limits.share = v;
      if (arg == "--step") limits.step = static_cast<int>(v);
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() < 3) {
    std::fprintf(stderr, "usage: %s <folder A> <folder B> <file>... [--mean M] [--share S] [--step T]\n", argv[0]);
    return 2;
  }
  std::printf("limits: mean difference <= %.3f levels, pixels off by more than %d levels <= %.3f%%\n", limits.mean,
              limits.step, limits.share);
  int failures = 0;
  for (size_t i = 2; i < positional.size(); ++i) {
    const std::string& name = positional[i];
    zrender::Image a, b;
    std::string error;
    if (!zrender::ReadPng(positional[0] + "/" + name, &a, &error) ||
        !zrender::ReadPng(positional[1] + "/" + name, &b, &error)) {
      std::printf("%s: %s\n", name.c_str(), error.c_str());
      ++failures;
      continue;
    }
    if (a.width != b.width || a.height != b.height) {
      std::printf("%s: sizes differ, %dx%d and %dx%d\n", name.c_str(), a.width, a.height, b.width, b.height);
      ++failures;
      continue;
    }
    const Difference d = Compare(a, b, limits.step);
    const double share = d.pixels ? 100.0 * d.off / d.pixels : 0;
    const bool ok = d.mean <= limits.mean && share <= limits.share;
    std::printf("%s: %dx%d, max %d, mean %.4f levels, off by more than %d: %lld pixels (%.3f%%) %s\n", name.c_str(),
                a.width, a.height, d.max, d.mean, limits.step, d.off, share, ok ? "ok" : "OUT OF TOLERANCE");
    if (!ok) ++failures;
  }
  return failures == 0 ? 0 : 1;
}
