/*
 * Inspects, decodes and encodes clips by running ffprobe and ffmpeg as child processes and passing
 * raw RGBA frames through pipes. A ClipReader is opened and then asked for frames with Next until
 * that returns false. A VideoWriter is opened, given frames with Write and ended with Finish. It
 * encodes into a partial file, and only a successful Finish gives that file its final name; a
 * failed or abandoned writer removes it. Each child's messages go to a log, whose last line
 * explains a failure.
 */
#include "tools/render/Video.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "host/Fail.h"
#include "tools/render/Platform.h"

namespace zrender {

namespace {

namespace fs = std::filesystem;

using zhost::Fail;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The dot is kept and the case dropped, so Clip.MP4 gives .mp4, and a name without an extension
// gives an empty text.
std::string Extension(const std::string& path) { return Lower(fs::u8path(path).extension().u8string()); }

// ffmpeg reads a leading '-' as an option; "./" keeps such a name a file.
std::string SafeName(const std::string& path) { return !path.empty() && path[0] == '-' ? "./" + path : path; }

std::string Rate(double fps) {
  char text[32];
  // Six significant digits turn 30000/1001 into 29.97, and 25 stays 25.
  std::snprintf(text, sizeof text, "%.6g", fps);
  return text;
}

// "30000/1001" or "25" to frames per second; 0 when absent or 0/0.
double ParseRate(const std::string& text) {
  const size_t slash = text.find('/');
  // Without a slash, substr takes the whole text as the numerator and the denominator is 1.
  const double num = std::atof(text.substr(0, slash).c_str());
  const double den = slash == std::string::npos ? 1 : std::atof(text.substr(slash + 1).c_str());
  return den > 0 && num > 0 ? num / den : 0;
}

}  // namespace

ChildLog::~ChildLog() {
  // The log file goes away with its object, so LastLine has to be read before then.
  if (!path_.empty()) RemoveFile(path_);
}

bool IsPngPath(const std::string& path) { return Extension(path) == ".png"; }

bool ProbeClip(const std::string& path, ClipInfo* info, std::string* error) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::u8path(path), ec)) return Fail(error, "no such file " + path);
  ChildLog log("probe");
  std::unique_ptr<ChildProcess> probe = ChildProcess::Start(
      {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
       "stream=codec_name,width,height,avg_frame_rate,r_frame_rate,nb_frames:format=duration", "-of",
       "default=noprint_wrappers=1", SafeName(path)},
      ChildProcess::Pipe::kFromChild, log.path(), error);
  if (!probe) return false;
  // The output is drained before the wait: a child blocked on a full pipe would never exit.
  const std::string text = probe->ReadAll();
  if (probe->Wait() != 0) {
    const std::string why = log.LastLine();
    if (why.rfind(SafeName(path) + ": ", 0) == 0) return Fail(error, why);  // ffprobe names the file itself
    return Fail(error, path + ": " + (why.empty() ? "ffprobe cannot read it" : why));
  }
  ClipInfo c;
  double avg = 0, real = 0, duration = 0;
  std::istringstream lines(text);
  std::string line;
  // Each line is key=value. A value that is no number, such as N/A, turns into 0 and so counts as
  // absent below.
  while (std::getline(lines, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "codec_name") c.codec = value;
    else if (key == "width") c.width = std::atoi(value.c_str());
    else if (key == "height") c.height = std::atoi(value.c_str());
    else if (key == "avg_frame_rate") avg = ParseRate(value);
    else if (key == "r_frame_rate") real = ParseRate(value);
    else if (key == "nb_frames") c.frames = std::atol(value.c_str());
    else if (key == "duration") duration = std::atof(value.c_str());
  }
  if (c.codec.empty()) return Fail(error, path + " has no video stream");
  if (c.width <= 0 || c.height <= 0) return Fail(error, path + ": the video stream has no picture size");
  // The average rate is preferred and the stream's other rate is the fallback. Anything above 1000
  // is not believed, and 0 tells the caller that no usable rate was found.
  c.fps = avg > 0 && avg <= 1000 ? avg : (real > 0 && real <= 1000 ? real : 0);
  // The two rates must differ by more than one percent: 29.97 against 30 counts as constant, 24
  // against 30 as variable.
  c.variableRate = avg > 0 && real > 0 && std::fabs(avg - real) > 0.01 * real;
  // Some containers store no frame count, so it is estimated: 2 seconds at 29.97 give 59.94,
  // rounded to 60. Callers must expect the decoder to deliver a different number.
  if (c.frames <= 0 && duration > 0 && c.fps > 0) c.frames = std::lround(duration * c.fps);
  *info = c;
  return true;
}

std::unique_ptr<ClipReader> ClipReader::Open(const std::string& path, int width, int height, double fps,
                                             std::string* error) {
  std::unique_ptr<ClipReader> reader(new ClipReader());
  reader->path_ = path;
  reader->width_ = width;
  reader->height_ = height;
  // The fps filter gives a constant rate whatever the stream's timing (variable
  // rates, dropped frames); scale goes to the render size in one step.
  const std::string filters =
      "fps=" + Rate(fps) + ",scale=" + std::to_string(width) + ":" + std::to_string(height) + ":flags=bicubic";
  reader->ffmpeg_ = ChildProcess::Start({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i",
                                         SafeName(path), "-map", "0:v:0", "-vf", filters, "-f", "rawvideo",
                                         "-pix_fmt", "rgba", "pipe:1"},
                                        ChildProcess::Pipe::kFromChild, reader->log_.path(), error);
  if (!reader->ffmpeg_) return nullptr;
  return reader;
}

bool ClipReader::Next(Image* out, std::string* error) {
  // Clearing error first lets the caller tell the two ways of returning false apart: it stays
  // empty at a normal end and is filled when decoding broke off.
  if (error) error->clear();
  if (!ffmpeg_) return false;
  Image img(width_, height_);
  const size_t got = ffmpeg_->Read(img.rgba.data(), img.rgba.size());
  // Only a complete frame reaches out; a short read means the stream has ended.
  if (got == img.rgba.size()) {
    *out = std::move(img);
    ++framesRead_;
    return true;
  }
  // Waiting for the exit gives the exit code and lets ffmpeg finish its log before the last line
  // is read. Resetting the process makes each later call return false at once.
  const int rc = ffmpeg_->Wait();
  ffmpeg_.reset();
  // A part of a frame is a failure even with exit code 0.
  if (rc != 0 || got != 0) {
    const std::string why = log_.LastLine();
    Fail(error, path_ + ": decoding stopped after " + std::to_string(framesRead_) + " frames (" +
                    (why.empty() ? "ffmpeg exit code " + std::to_string(rc) : why) + ")");
  }
  return false;
}

VideoFormat VideoFormatOf(const std::string& path) {
  const std::string ext = Extension(path);
  if (ext == ".mp4" || ext == ".m4v") return VideoFormat::kMp4;
  if (ext == ".webm") return VideoFormat::kWebm;
  if (ext == ".gif") return VideoFormat::kGif;
  if (ext == ".mov") return VideoFormat::kMov;
  return VideoFormat::kNone;
}

bool KeepsAlpha(VideoFormat format) { return format == VideoFormat::kMov || format == VideoFormat::kWebm; }

std::unique_ptr<VideoWriter> VideoWriter::Open(const std::string& path, int width, int height, double fps,
                                               bool keepAlpha, std::string* error) {
  const VideoFormat format = VideoFormatOf(path);
  if (format == VideoFormat::kNone) {
    Fail(error, "cannot tell the video format of " + path + ": use .mp4, .webm, .gif or .mov");
    return nullptr;
  }
  // A wish for alpha is dropped without an error for the formats that are not written with it
  // here.
  keepAlpha = keepAlpha && KeepsAlpha(format);
  std::unique_ptr<VideoWriter> w(new VideoWriter());
  w->path_ = path;
  // Encoding under another name leaves a file already at path untouched until Finish succeeds.
  // Each format below sets -f itself, so the container does not depend on this name.
  w->partial_ = PartialName(path);
  std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo",
                                   "-pix_fmt", "rgba", "-s", std::to_string(width) + "x" + std::to_string(height),
                                   "-framerate", Rate(fps), "-i", "pipe:0"};
  // 4:2:0 and 4:2:2 chroma need even sides: one transparent or black pixel
  // of padding rather than a stretched picture.
  const bool needsEven = format != VideoFormat::kGif && !(format == VideoFormat::kMov && keepAlpha);
  // A 641x480 picture becomes 642x480. GIF must stay out of this branch because it brings its own
  // -vf, and ffmpeg would use only the last one given.
  if (needsEven && (width % 2 || height % 2)) {
    w->padded_ = true;
    args.insert(args.end(), {"-vf", std::string("pad=ceil(iw/2)*2:ceil(ih/2)*2:color=black@0")});
  }
  switch (format) {
    case VideoFormat::kMp4:
      args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "16", "-pix_fmt", "yuv420p",
                               "-movflags", "+faststart", "-f", "mp4"});
      break;
    case VideoFormat::kWebm:
      // For VP9, a bit rate of 0 makes -crf a pure quality target instead of a cap on a rate.
      args.insert(args.end(), {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "0",
                               "-crf", "30", "-pix_fmt", keepAlpha ? "yuva420p" : "yuv420p", "-f", "webm"});
      break;
    case VideoFormat::kGif:
      // The stream is split because the frames are needed twice, once to work out the palette and
      // once to be drawn with it. The palette is ready only after the last frame, so ffmpeg holds
      // the frames until then.
      args.insert(args.end(), {"-vf", "split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=dither=bayer",
                               "-f", "gif"});
      break;
    case VideoFormat::kMov:
      if (keepAlpha)
        args.insert(args.end(), {"-c:v", "prores_ks", "-profile:v", "4444", "-pix_fmt", "yuva444p10le"});
      else
        args.insert(args.end(), {"-c:v", "prores_ks", "-profile:v", "3", "-pix_fmt", "yuv422p10le"});
      args.insert(args.end(), {"-f", "mov"});
      break;
    case VideoFormat::kNone: break;
  }
  // ffmpeg applies options to the file named after them, so the output name has to come last.
  args.push_back(SafeName(w->partial_));
  w->ffmpeg_ = ChildProcess::Start(args, ChildProcess::Pipe::kToChild, w->log_.path(), error);
  if (!w->ffmpeg_) return nullptr;
  return w;
}

VideoWriter::~VideoWriter() {
  if (!done_) Abort();
}

std::string VideoWriter::Failure(const std::string& what) const {
  const std::string why = log_.LastLine();
  return what + (why.empty() ? "" : ": " + why);
}

bool VideoWriter::Write(const Image& img, std::string* error) {
  if (ffmpeg_ && ffmpeg_->Write(img.rgba.data(), img.rgba.size())) {
    // Finish compares this count with what the finished file reports.
    ++frames_;
    return true;
  }
  // The encoder has gone: its log says why (disk full, bad size, missing codec).
  if (ffmpeg_) ffmpeg_->Wait();
  // This also marks the writer as done, so a later Finish returns false and the destructor has
  // nothing left to do.
  Abort();
  return Fail(error, Failure("ffmpeg stopped while writing " + path_));
}

bool VideoWriter::Finish(std::string* error) {
  if (done_) return false;
  // ffmpeg ends when its input does; waiting with the pipe still open would never return.
  ffmpeg_->CloseInput();
  const int rc = ffmpeg_->Wait();
  if (rc != 0) {
    Abort();
    // A negative code is taken as the signal that ended ffmpeg, so -9 is described by the text for
    // signal 9.
    const std::string how = rc < 0 ? std::string(" (") + strsignal(-rc) + ")" : "";
    return Fail(error, Failure("ffmpeg failed to finish " + path_ + how));
  }
  // ffmpeg can end well after a failed write (a full disk): check that what
  // it left reads back with the frames it was given before calling it done.
  ClipInfo info;
  std::string why;
  // The frame count is compared for MP4 and MOV only; for WebM and GIF it is enough that the probe
  // succeeds.
  const bool counted = VideoFormatOf(path_) == VideoFormat::kMp4 || VideoFormatOf(path_) == VideoFormat::kMov;
  if (!ProbeClip(partial_, &info, &why) || (counted && info.frames != frames_)) {
    Abort();
    return Fail(error, "ffmpeg left an incomplete " + path_ + " (disk full?)" + (why.empty() ? "" : ": " + why));
  }
  // The rename comes after all checks, so a clip that failed them does not appear under its final
  // name.
  if (!RenameFile(partial_, path_, error)) {
    Abort();
    return false;
  }
  done_ = true;
  return true;
}

void VideoWriter::Abort() {
  // The encoder is stopped before its file is removed, so that it cannot go on writing to it.
  if (ffmpeg_) ffmpeg_->Stop();
  RemoveFile(partial_);
  done_ = true;
}

}  // namespace zrender
