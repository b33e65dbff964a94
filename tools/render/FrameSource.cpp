/*
 * Turns the input option into premultiplied frames at output size. The factory at the end sorts
 * inputs: none gives the built-in scene, a name without a PNG extension goes to the video reader
 * when that is compiled in, and a PNG name is a still or, with a number placeholder, a sequence.
 * It settles size, rate and length in the SourceShape before building a source, because sources
 * take their size when constructed. After that the caller pulls frames: the scene follows the
 * time, the sequence follows the index, and a clip ignores both and simply hands out its next
 * picture.
 */
#include "tools/render/FrameSource.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "host/Fail.h"
#include "tools/render/Png.h"
#include "tools/render/Scene.h"
#ifdef ZYKI_HAVE_VIDEO
#include "tools/render/Video.h"
#endif

namespace zrender {

namespace {

namespace fs = std::filesystem;

using zhost::Fail;

// Case is folded, so A.PNG counts too; the unsigned char cast keeps tolower defined for bytes
// above 127 in UTF-8 names.
bool HasPngExtension(const std::string& path) {
  std::string ext = fs::u8path(path).extension().u8string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".png";
}

// Tests by opening for reading, so a file that exists but cannot be read counts as absent and ends
// a sequence there.
bool FileExists(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

bool LoadPremultiplied(const std::string& path, int width, int height, Image* out, std::string* error) {
  Image img;
  if (!ReadPng(path, &img, error)) return false;
  // Has to precede the resize: averaging straight colour would let the hidden colour of
  // transparent pixels bleed into visible edges.
  Premultiply(&img);
  *out = Resample(img, width, height);
  return true;
}

class SceneSource final : public FrameSource {
 public:
  SceneSource(SceneKind kind, int w, int h) : kind_(kind), w_(w), h_(h) {}
  Result Frame(int, double seconds, Image* out, std::string*) override {
    *out = RenderScene(kind_, w_, h_, seconds);
    return Result::kFrame;
  }
  std::string Describe() const override { return std::string(SceneKindName(kind_)) + " scene"; }

 private:
  SceneKind kind_;
  int w_, h_;
};

// The picture is premultiplied and resized before it gets here; each frame is a fresh copy, so a
// caller may change what it receives.
class StillSource final : public FrameSource {
 public:
  StillSource(std::string path, Image picture) : path_(std::move(path)), picture_(std::move(picture)) {}
  Result Frame(int, double, Image* out, std::string*) override {
    *out = picture_;
    return Result::kFrame;
  }
  std::string Describe() const override { return "still " + path_; }

 private:
  std::string path_;
  Image picture_;
};

// Loops when more frames are asked for than the sequence holds.
class SequenceSource final : public FrameSource {
 public:
  SequenceSource(std::string pattern, long first, long count, int w, int h)
      : pattern_(std::move(pattern)), first_(first), count_(count), w_(w), h_(h) {}
  Result Frame(int index, double, Image* out, std::string* error) override {
    // With first_ 1 and count_ 48, index 47 reads file 48 and index 48 wraps to file 1. The
    // factory never passes a count below 1, so the modulo is defined. Files are loaded again on
    // every call, so one that vanishes during the run yields kFailed.
    return LoadPremultiplied(ExpandPattern(pattern_, first_ + index % count_), w_, h_, out, error) ? Result::kFrame
                                                                                                  : Result::kFailed;
  }
  std::string Describe() const override {
    return "sequence " + pattern_ + " " + std::to_string(first_) + ".." + std::to_string(first_ + count_ - 1);
  }

 private:
  std::string pattern_;
  long first_, count_;
  int w_, h_;
};

#ifdef ZYKI_HAVE_VIDEO
// Frames decoded by ffmpeg at the render size and rate; the run ends with the clip.
class ClipSource final : public FrameSource {
 public:
  ClipSource(std::string path, ClipInfo info, std::unique_ptr<ClipReader> reader)
      : path_(std::move(path)), info_(std::move(info)), reader_(std::move(reader)) {}
  Result Frame(int, double, Image* out, std::string* error) override {
    if (!reader_->Next(out, error)) return Result::kEnd;
    Premultiply(out);
    return Result::kFrame;
  }
  std::string Describe() const override {
    return "clip " + path_ + " (" + info_.codec + " " + std::to_string(info_.width) + "x" +
           std::to_string(info_.height) + ")";
  }
  bool CountIsEstimate() const override { return true; }

 private:
  std::string path_;
  ClipInfo info_;
  std::unique_ptr<ClipReader> reader_;
};

// The steps depend on each other: the frame count needs the settled rate, and the reader is opened
// last because it takes the final size and rate.
std::unique_ptr<FrameSource> MakeClipSource(const Options& o, SourceShape* shape, std::string* error) {
  ClipInfo info;
  if (!ProbeClip(o.input, &info, error)) {
    if (error) *error = "cannot read input: " + *error;
    return nullptr;
  }
  if (!o.sizeGiven) {
    shape->width = info.width;
    shape->height = info.height;
  }
  // Tests the output size, not the clip's own, so an oversized clip passes once --size brings it
  // down.
  if (shape->width > kMaxImageSide || shape->height > kMaxImageSide) {
    Fail(error, "cannot read input: " + o.input + " is larger than " + std::to_string(kMaxImageSide) +
                    " pixels on a side; pass --size");
    return nullptr;
  }
  if (!o.fpsGiven && info.fps > 0) shape->fps = info.fps;
  if (info.variableRate)
    shape->note = o.input + " has a variable frame rate: read at a constant " + std::to_string(shape->fps).substr(0, 6) +
                  " fps";
  // Unknown lengths render until the clip ends, up to the frame limit.
  if (!o.framesGiven) {
    // Keeps the playing time when the rate changes: 300 frames at 25 fps read at 30 give 300 * 1.2
    // + 0.5, cut to 360. The cap keeps the cast within int.
    const double scale = info.fps > 0 ? shape->fps / info.fps : 1;
    shape->frames = info.frames > 0 ? static_cast<int>(std::min(1000000.0, info.frames * scale + 0.5)) : 1000000;
    shape->lengthKnown = info.frames > 0;
  }
  std::unique_ptr<ClipReader> reader = ClipReader::Open(o.input, shape->width, shape->height, shape->fps, error);
  if (!reader) return nullptr;
  return std::make_unique<ClipSource>(o.input, info, std::move(reader));
}
#endif

// Finds the one placeholder: position, length and zero-padding width.
bool FindPlaceholder(const std::string& p, size_t* pos, size_t* len, int* digits) {
  // Only the first % is tried. "%04d" gives length 4 and width 4, "%d" gives width 0, and "%4d" is
  // zero-padded just like "%04d". If it does not parse, the search falls through to #.
  const size_t pct = p.find('%');
  if (pct != std::string::npos) {
    size_t i = pct + 1;
    int width = 0;
    if (i < p.size() && p[i] == '0') ++i;
    while (i < p.size() && p[i] >= '0' && p[i] <= '9') width = width * 10 + (p[i++] - '0');
    if (i < p.size() && p[i] == 'd' && width <= 12) {
      *pos = pct;
      *len = i + 1 - pct;
      *digits = width;
      return true;
    }
  }
  const size_t hash = p.find('#');
  if (hash != std::string::npos) {
    // Only the first run counts; "###" is both the text replaced and a width of 3.
    size_t end = hash;
    while (end < p.size() && p[end] == '#') ++end;
    *pos = hash;
    *len = end - hash;
    *digits = static_cast<int>(end - hash);
    return true;
  }
  return false;
}

}  // namespace

bool IsSequencePattern(const std::string& input) {
  size_t pos, len;
  int digits;
  return FindPlaceholder(input, &pos, &len, &digits);
}

// For "a_%04d.png" and 7 the result is "a_0007.png". Numbers wider than the padding are kept
// whole, and a name without a placeholder comes back unchanged.
std::string ExpandPattern(const std::string& pattern, long n) {
  size_t pos, len;
  int digits;
  if (!FindPlaceholder(pattern, &pos, &len, &digits)) return pattern;
  std::string number = std::to_string(n);
  if (static_cast<int>(number.size()) < digits) number.insert(0, static_cast<size_t>(digits) - number.size(), '0');
  return pattern.substr(0, pos) + number + pattern.substr(pos + len);
}

// The shape starts as the options say; later steps overwrite only what the user did not give.
std::unique_ptr<FrameSource> MakeFrameSource(const Options& o, SourceShape* shape, std::string* error) {
  shape->width = o.width;
  shape->height = o.height;
  shape->frames = o.frames;
  shape->fps = o.fps;
  int* width = &shape->width;
  int* height = &shape->height;
  int* frames = &shape->frames;
  if (o.input.empty()) return std::make_unique<SceneSource>(o.scene, o.width, o.height);
  if (!HasPngExtension(o.input)) {
#ifdef ZYKI_HAVE_VIDEO
    return MakeClipSource(o, shape, error);
#else
    Fail(error, "cannot read input: this build reads PNG stills and sequences only");
    return nullptr;
#endif
  }
  if (!IsSequencePattern(o.input)) {
    Image img;
    if (!ReadPng(o.input, &img, error)) {
      if (error) *error = "cannot read input: " + *error;
      return nullptr;
    }
    if (!o.sizeGiven) {
      *width = img.width;
      *height = img.height;
    }
    Premultiply(&img);
    return std::make_unique<StillSource>(o.input, Resample(img, *width, *height));
  }
  long first = -1;
  // Numbering may start at 0 or 1; if both files exist, 0 wins.
  for (long candidate : {0L, 1L})
    if (FileExists(ExpandPattern(o.input, candidate))) {
      first = candidate;
      break;
    }
  if (first < 0) {
    Fail(error, "cannot read input: no file matches " + o.input + " (looked for numbers 0 and 1)");
    return nullptr;
  }
  // Counts up to the first gap: files 1 to 48 with 20 missing make a sequence of 19.
  long count = 1;
  while (count < 1000000 && FileExists(ExpandPattern(o.input, first + count))) ++count;
  Image img;
  // Read for its size, and also to report an undecodable first picture before rendering starts.
  if (!ReadPng(ExpandPattern(o.input, first), &img, error)) {
    if (error) *error = "cannot read input: " + *error;
    return nullptr;
  }
  if (!o.sizeGiven) {
    *width = img.width;
    *height = img.height;
  }
  if (!o.framesGiven) *frames = static_cast<int>(count);
  return std::make_unique<SequenceSource>(o.input, first, count, *width, *height);
}

}  // namespace zrender
