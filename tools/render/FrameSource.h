// Where input frames come from: a built-in scene, a PNG still, a numbered PNG
// sequence, or a video clip. Every source hands out premultiplied pictures at
// output size.
#pragma once

#include <memory>
#include <string>

#include "tools/render/Args.h"
#include "tools/render/Image.h"

namespace zrender {

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  enum class Result { kFrame, kEnd, kFailed };
  // Frame index counts from 0; seconds is the host time of that frame. kEnd when
  // a clip has no more frames (error then says why when it ended early).
  virtual Result Frame(int index, double seconds, Image* premultiplied, std::string* error) = 0;
  // One line for the report: "figure scene", "still in.png", "sequence a_%04d.png 1..48".
  virtual std::string Describe() const = 0;
  // True when the frame count is the clip's estimate rather than known.
  virtual bool CountIsEstimate() const { return false; }
};

// True when the input names a numbered sequence rather than one file.
bool IsSequencePattern(const std::string& input);
// The file name of frame number n of a pattern (%d, %0Nd or a run of #).
std::string ExpandPattern(const std::string& pattern, long n);

struct SourceShape {
  int width = 0, height = 0, frames = 0;
  double fps = 30;
  bool lengthKnown = true;  // false: a clip that does not say how long it is
  std::string note;  // something the user should know, e.g. a retimed variable rate
};

// Chooses the source for the options and settles the output size, frame count
// and rate (the input's size, the sequence or clip length and the clip's rate
// unless given).
std::unique_ptr<FrameSource> MakeFrameSource(const Options& options, SourceShape* shape, std::string* error);

}  // namespace zrender
