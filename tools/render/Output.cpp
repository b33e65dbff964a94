/*
 * Writes finished straight-alpha frames as numbered PNG files or as one video, chosen by the
 * output name's extension. A sink lays each frame over the background when transparency is not to
 * be kept, working on a copy because the caller's frame is const. A video needs Finish after the
 * last frame, or Abort to give up; for PNGs both do nothing, since each write stands by itself.
 */
#include "tools/render/Output.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "tools/render/Background.h"
#include "tools/render/Platform.h"
#include "tools/render/Png.h"
#ifdef ZYKI_HAVE_VIDEO
#include "tools/render/Video.h"
#endif

namespace zrender {

namespace {

namespace fs = std::filesystem;

// Frame 7 becomes prefix + "00007.png". Numbers beyond five digits simply grow, and 16 bytes hold
// any int.
std::string FrameName(const std::string& prefix, int frame) {
  char number[16];
  std::snprintf(number, sizeof number, "%05d", frame);
  return prefix + number + ".png";
}

// Transparency is kept unless a background was given. The index names the file, so frames need not
// arrive in order.
class PngFolderSink final : public FrameSink {
 public:
  PngFolderSink(const Options& o) : folder_(o.out), prefix_(o.prefix), flatten_(o.backgroundGiven), bg_(o.background) {}
  bool Write(int index, const Image& straight, std::string* error) override {
    const std::string path = (fs::u8path(folder_) / fs::u8path(FrameName(prefix_, index))).u8string();
    if (!flatten_) return WritePng(path, straight, error);
    Image flat = straight;
    CompositeOver(bg_, &flat);
    return WritePng(path, flat, error);
  }
  bool Finish(std::string*) override { return true; }
  void Abort() override {}
  std::string Describe(int frames) const override {
    std::string text = (fs::u8path(folder_) / fs::u8path(FrameName(prefix_, 0))).u8string();
    if (frames > 1) text += " .. " + FrameName(prefix_, frames - 1);
    return text;
  }

 private:
  std::string folder_, prefix_;
  bool flatten_;
  Background bg_;
};

#ifdef ZYKI_HAVE_VIDEO
// The index is ignored: frames join the video in the order they are written.
class VideoSink final : public FrameSink {
 public:
  VideoSink(const Options& o, std::unique_ptr<VideoWriter> writer, bool flatten)
      : path_(o.out), bg_(o.background), flatten_(flatten), writer_(std::move(writer)) {}
  bool Write(int, const Image& straight, std::string* error) override {
    if (!flatten_) return writer_->Write(straight, error);
    Image flat = straight;
    CompositeOver(bg_, &flat);
    return writer_->Write(flat, error);
  }
  bool Finish(std::string* error) override { return writer_->Finish(error); }
  void Abort() override { writer_->Abort(); }
  std::string Describe(int) const override {
    return path_ + (writer_->padded() ? " (padded by a pixel to even sides)" : "");
  }

 private:
  std::string path_;
  Background bg_;
  bool flatten_;
  std::unique_ptr<VideoWriter> writer_;
};
#endif

}  // namespace

// Any other name, even one with an unlisted extension, is taken as a folder for PNG frames.
bool IsVideoOutput(const std::string& out) {
  std::string ext = fs::u8path(out).extension().u8string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".mp4" || ext == ".m4v" || ext == ".webm" || ext == ".gif" || ext == ".mov";
}

std::unique_ptr<FrameSink> MakeFrameSink(const Options& o, int width, int height, double fps, std::string* error) {
  if (!IsVideoOutput(o.out)) {
    // Made before any frame is rendered, so an unusable folder fails early.
    if (!MakeOutputFolder(o.out, error)) return nullptr;
    return std::make_unique<PngFolderSink>(o);
  }
#ifdef ZYKI_HAVE_VIDEO
  if (!CheckWritableFolderFor(o.out, error)) return nullptr;
  // Alpha survives only if the format can hold it and no background was given. The writer gets
  // this choice and the sink its opposite, so a writer opened without alpha always receives
  // flattened frames.
  const bool keepAlpha = KeepsAlpha(VideoFormatOf(o.out)) && !o.backgroundGiven;
  std::unique_ptr<VideoWriter> writer = VideoWriter::Open(o.out, width, height, fps, keepAlpha, error);
  if (!writer) return nullptr;
  return std::make_unique<VideoSink>(o, std::move(writer), !keepAlpha);
#else
  (void)width;
  (void)height;
  (void)fps;
  if (error) *error = "this build writes PNG frames only: --out needs a folder";
  return nullptr;
#endif
}

}  // namespace zrender
