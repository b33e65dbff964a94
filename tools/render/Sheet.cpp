/*
 * Builds one PNG out of several runs: RunSheet loads each run, from a folder of PNG files or by
 * decoding a clip, lays the chosen frames out as a grid and writes it. Both loaders use Pick to
 * choose the frames and MakeTile to make them opaque. Everything is loaded before the layout
 * starts, because the tile shape, the column count and the label check depend on the loaded tiles.
 * A run that fails to load ends the whole sheet with nothing written.
 */
#include "tools/render/Sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "host/Fail.h"
#include "tools/render/Background.h"
#include "tools/render/Label.h"
#include "tools/render/Platform.h"
#include "tools/render/Png.h"
#include "tools/render/Video.h"

namespace zrender {

namespace {

namespace fs = std::filesystem;

constexpr int kDefaultTileWidth = 200;
constexpr int kGap = 8;          // between tiles and around the sheet
constexpr int kLabelHeight = 20;  // the band under each tile
constexpr int kFontPixels = 12;

struct Tile {
  Image picture;  // opaque, as shown
  double seconds = 0;
};

struct Run {
  std::string label;
  std::vector<Tile> tiles;
};

using zhost::Fail;

// Which of count frames to show in columns: first, last and evenly between.
std::vector<long> Pick(long count, int columns) {
  std::vector<long> picks;
  // Ten frames in four columns give 0, 3, 6, 9; in three columns 0, 5, 9, as 4.5 rounds up. A run
  // with fewer frames than columns shows each once, and a single pick is set to 0 to avoid
  // dividing by zero.
  const long shown = std::min<long>(count, columns);
  for (long k = 0; k < shown; ++k) picks.push_back(shown == 1 ? 0 : std::lround(k * (count - 1.0) / (shown - 1.0)));
  return picks;
}

// Area average: every source pixel counts, so fine detail does not shimmer away.
Image Shrink(const Image& src, int width, int height) {
  Image out(width, height);
  for (int y = 0; y < height; ++y) {
    const int y0 = y * src.height / height, y1 = std::max(y0 + 1, (y + 1) * src.height / height);
    for (int x = 0; x < width; ++x) {
      // Neighbouring spans share their borders, so no source column is skipped or counted twice
      // when shrinking: 10 columns into 4 give 0-1, 2-4, 5-6 and 7-9. The max keeps a span at
      // least one pixel wide.
      const int x0 = x * src.width / width, x1 = std::max(x0 + 1, (x + 1) * src.width / width);
      unsigned long sum[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 4; ++c) sum[c] += src.Pixel(sx, sy)[c];
      const unsigned long n = static_cast<unsigned long>((y1 - y0) * (x1 - x0));
      // Adding half the count before dividing rounds to the nearest value instead of down.
      for (int c = 0; c < 4; ++c) out.Pixel(x, y)[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
    }
  }
  return out;
}

// Transparency shows as a checkerboard, as in image editors.
Tile MakeTile(Image straight, double seconds) {
  Background checker;
  checker.kind = Background::Kind::kChecker;
  // From here on the picture is opaque, so RunSheet can copy its rows onto the sheet without
  // blending.
  CompositeOver(checker, &straight);
  return {std::move(straight), seconds};
}

bool LoadFolder(const std::string& path, const Options& o, Run* run, std::string* error) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::u8path(path), ec)) {
    const fs::path& p = entry.path();
    if (p.extension() == ".png" && p.filename().u8string()[0] != '.') files.push_back(p);
  }
  // A folder that cannot be opened gives an empty loop, so this test must come before the one for
  // no files, which would hide the real reason.
  if (ec) return Fail(error, "cannot list " + path + ": " + ec.message());
  if (files.empty()) return Fail(error, "no PNG frames in " + path);
  // Name order stands for time order, so frame numbers need leading zeros: 10.png sorts before
  // 9.png.
  std::sort(files.begin(), files.end());
  for (long index : Pick(static_cast<long>(files.size()), o.sheetColumns)) {
    Image img;
    if (!ReadPng(files[static_cast<size_t>(index)].u8string(), &img, error)) return false;
    run->tiles.push_back(MakeTile(std::move(img), index / o.fps));
  }
  return true;
}

bool LoadClip(const std::string& path, const Options& o, Run* run, std::string* error) {
  ClipInfo info;
  if (!ProbeClip(path, &info, error)) return false;
  // The clip's own rate is preferred, and --fps steps in when the probe found none. The same rate
  // goes to the reader and into the tile times, so frame index and time agree.
  const double fps = info.fps > 0 ? info.fps : o.fps;
  const long count = info.frames > 0 ? info.frames : 1;
  // The last pick bounds the decoding below, which needs at least one pick and so sheetColumns of
  // 1 or more.
  const std::vector<long> picks = Pick(count, o.sheetColumns);
  std::unique_ptr<ClipReader> reader = ClipReader::Open(path, info.width, info.height, fps, error);
  if (!reader) return false;
  std::map<long, Image> wanted;
  Image frame, last;
  long index = 0;
  while (index <= picks.back() && reader->Next(&frame, error)) {
    // The frame is copied here before it is moved into last; the other order would store an
    // emptied image.
    if (std::find(picks.begin(), picks.end(), index) != picks.end()) wanted[index] = frame;
    last = std::move(frame);
    ++index;
  }
  if (index == 0) return Fail(error, error && !error->empty() ? *error : path + " gave no frames");
  // A clip shorter than its header says ends the row with its last frame.
  for (long pick : picks) {
    auto found = wanted.find(pick);
    // If the header promises 100 frames and 90 arrive, a pick of 99 shows frame 89 and is labelled
    // with the time of frame 89.
    run->tiles.push_back(MakeTile(found != wanted.end() ? found->second : last, std::min(pick, index - 1) / fps));
  }
  return true;
}

std::string TimeText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

}  // namespace

int RunSheet(const Options& o, std::ostream& out, std::ostream& err) {
  std::string error;
  auto fail = [&](const std::string& why) {
    err << "zyki-render: " << why << '\n';
    return kExitFailure;
  };
  std::string ext = fs::u8path(o.sheet).extension().u8string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext != ".png") {
    err << "zyki-render: --sheet writes a PNG: name it FILE.png\n";
    return kExitUsage;
  }
  // The folder and the font are checked before any run is loaded, so these failures show up
  // without waiting for clips to decode.
  if (!CheckWritableFolderFor(o.sheet, &error)) return fail(error);
  std::unique_ptr<LabelFont> font = LabelFont::Load(kFontPixels, &error);
  if (!font) return fail(error);

  std::vector<Run> runs;
  for (const std::string& path : o.sheetRuns) {
    Run run;
    fs::path p = fs::u8path(path).lexically_normal();
    // A path with a trailing slash has an empty file name: out/run1/ becomes out/run1, which gives
    // the label run1.
    if (p.filename().empty()) p = p.parent_path();
    std::error_code ec;
    const bool folder = fs::is_directory(p, ec);
    run.label = folder ? p.filename().u8string() : p.stem().u8string();
    if (!folder && !fs::exists(p, ec)) return fail("sheet: " + path + " does not exist");
    if (!(folder ? LoadFolder(path, o, &run, &error) : LoadClip(path, o, &run, &error)))
      return fail("sheet: " + error);
    runs.push_back(std::move(run));
  }

  size_t tiles = 0;
  for (const Run& r : runs) tiles += r.tiles.size();
  // The labels can be counted only now, since short runs give fewer tiles than there are columns.
  // An exact match also keeps labelIndex in range while drawing.
  if (!o.sheetLabels.empty() && o.sheetLabels.size() != tiles) {
    err << "zyki-render: --labels gives " << o.sheetLabels.size() << " labels for " << tiles << " tiles\n";
    return kExitUsage;
  }

  // Tiles share one box, shaped like the first run's frames unless --size says.
  const Image& first = runs.front().tiles.front().picture;
  const int tileW = o.sizeGiven ? o.width : kDefaultTileWidth;
  // A first frame of 1920x1080 at the default width of 200 gives 112.5, rounded to a height of
  // 113.
  const int tileH = o.sizeGiven ? o.height : std::max(1, static_cast<int>(std::lround(static_cast<double>(tileW) *
                                                                                       first.height / first.width)));
  size_t columns = 0;
  for (const Run& r : runs) columns = std::max(columns, r.tiles.size());
  const int cellH = tileH + kLabelHeight;
  // Each column adds a tile and the gap to its right, after one gap at the left edge: four default
  // tiles need 8 + 4 * 208 = 840 pixels.
  const long sheetW = kGap + static_cast<long>(columns) * (tileW + kGap);
  const long sheetH = kGap + static_cast<long>(runs.size()) * (cellH + kGap);
  // The size is worked out in long and checked before the casts to int and the allocation.
  if (sheetW > kMaxImageSide || sheetH > kMaxImageSide)
    return fail("sheet of " + std::to_string(sheetW) + "x" + std::to_string(sheetH) + " is too large: use fewer " +
                "runs or --columns, or a smaller --size");
  Image sheet(static_cast<int>(sheetW), static_cast<int>(sheetH));
  for (size_t i = 0; i < sheet.rgba.size(); i += 4) {
    sheet.rgba[i] = sheet.rgba[i + 1] = sheet.rgba[i + 2] = 32;
    sheet.rgba[i + 3] = 255;
  }
  size_t labelIndex = 0;
  for (size_t row = 0; row < runs.size(); ++row) {
    const int top = kGap + static_cast<int>(row) * (cellH + kGap);
    for (size_t col = 0; col < runs[row].tiles.size(); ++col) {
      const Tile& tile = runs[row].tiles[col];
      const int left = kGap + static_cast<int>(col) * (tileW + kGap);
      // Fit inside the box, keeping the frame's shape, centred.
      const double scale = std::min(static_cast<double>(tileW) / tile.picture.width,
                                    static_cast<double>(tileH) / tile.picture.height);
      // A 400x200 frame in a 200x113 box has scale 0.5 and becomes 200x100, with 6 rows of sheet
      // above it. The max keeps a very thin frame at least one pixel wide.
      const int w = std::max(1, static_cast<int>(tile.picture.width * scale));
      const int h = std::max(1, static_cast<int>(tile.picture.height * scale));
      const Image small = scale < 1 ? Shrink(tile.picture, w, h) : Resample(tile.picture, w, h);
      const int x0 = left + (tileW - w) / 2, y0 = top + (tileH - h) / 2;
      for (int y = 0; y < h; ++y)
        std::copy(small.Pixel(0, y), small.Pixel(0, y) + static_cast<size_t>(w) * 4, sheet.Pixel(x0, y0 + y));
      const int baseline = top + tileH + kLabelHeight - 6;
      if (!o.sheetLabels.empty()) {
        // Given labels are used up row by row, left to right, and replace both the run's name and
        // the time.
        font->Draw(&sheet, left + 2, baseline, o.sheetLabels[labelIndex++], 235, 235, 235, tileW - 4);
        continue;
      }
      const std::string time = TimeText(tile.seconds);
      const int timeW = font->Width(time);
      // The time is measured first so that the name can be held to the space left of it, with a
      // gap of 6 pixels between the two.
      font->Draw(&sheet, left + 2, baseline, runs[row].label, 235, 235, 235, tileW - timeW - 10);
      font->Draw(&sheet, left + tileW - timeW - 2, baseline, time, 150, 170, 200, timeW + 1);
    }
  }
  if (!WritePng(o.sheet, sheet, &error)) return fail(error);
  out << "zyki-render: sheet of " << runs.size() << " runs, " << columns << " frames each, " << sheet.width << "x"
      << sheet.height << " written to " << o.sheet << '\n';
  return kExitOk;
}

}  // namespace zrender
