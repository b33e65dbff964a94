// Video through the ffmpeg and ffprobe programs, over pipes of raw RGBA frames
// (POSIX only). Running them as children keeps the renderer free of libav's
// changing API and of codec licensing in our binary, and a crash in a decoder
// stays a failed child, not a crashed renderer.
#pragma once

#include <memory>
#include <string>

#include "tools/render/Background.h"
#include "tools/render/ChildProcess.h"
#include "tools/render/Image.h"

namespace zrender {

// A log file in the temp folder for one child's errors; removed with the object.
class ChildLog {
 public:
  explicit ChildLog(const char* tag) : path_(TempLogPath(tag)) {}
  ~ChildLog();
  ChildLog(const ChildLog&) = delete;
  ChildLog& operator=(const ChildLog&) = delete;
  const std::string& path() const { return path_; }
  std::string LastLine() const { return LastLogLine(path_); }

 private:
  std::string path_;
};

struct ClipInfo {
  int width = 0, height = 0;
  double fps = 0;             // average rate; frames are read at a constant rate
  bool variableRate = false;  // the stream's rates disagree: frames are retimed
  long frames = 0;            // from the container or duration * fps; 0 when unknown
  std::string codec;
};

// True for names that go to ffmpeg rather than the PNG reader.
bool IsPngPath(const std::string& path);
bool ProbeClip(const std::string& path, ClipInfo* info, std::string* error);

// Decodes a clip into straight RGBA frames of a chosen size and constant rate.
class ClipReader {
 public:
  static std::unique_ptr<ClipReader> Open(const std::string& path, int width, int height, double fps,
                                          std::string* error);
  // False at the end of the clip; error is then empty for a clean end, or says
  // why decoding stopped (a truncated or damaged file).
  bool Next(Image* straight, std::string* error);
  int framesRead() const { return framesRead_; }

 private:
  ClipReader() : log_("read") {}
  ChildLog log_;
  std::unique_ptr<ChildProcess> ffmpeg_;
  std::string path_;
  int width_ = 0, height_ = 0, framesRead_ = 0;
};

// Video containers the renderer writes, chosen by file extension.
enum class VideoFormat { kNone, kMp4, kWebm, kGif, kMov };
VideoFormat VideoFormatOf(const std::string& path);
bool KeepsAlpha(VideoFormat format);

// Encodes straight RGBA frames into PartialName(path) and renames it to path
// when the encoder has finished well; on any failure the partial file goes.
class VideoWriter {
 public:
  static std::unique_ptr<VideoWriter> Open(const std::string& path, int width, int height, double fps,
                                           bool keepAlpha, std::string* error);
  ~VideoWriter();
  bool Write(const Image& straight, std::string* error);
  bool Finish(std::string* error);
  void Abort();
  // Odd sizes are padded by a pixel where the codec needs even sides.
  bool padded() const { return padded_; }

 private:
  VideoWriter() : log_("write") {}
  std::string Failure(const std::string& what) const;
  ChildLog log_;
  std::unique_ptr<ChildProcess> ffmpeg_;
  std::string path_, partial_;
  long frames_ = 0;
  bool padded_ = false;
  bool done_ = false;
};

}  // namespace zrender
