// Where input frames come from: a built-in scene, a PNG still, or a numbered
// PNG sequence. Every source hands out premultiplied pictures at output size.
#pragma once

#include <memory>
#include <string>

#include "tools/render/Args.h"
#include "tools/render/Image.h"

namespace zrender {

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // Frame index counts from 0; seconds is the host time of that frame.
  virtual bool Frame(int index, double seconds, Image* premultiplied, std::string* error) = 0;
  // One line for the report: "figure scene", "still in.png", "sequence a_%04d.png 1..48".
  virtual std::string Describe() const = 0;
};

// True when the input names a numbered sequence rather than one file.
bool IsSequencePattern(const std::string& input);
// The file name of frame number n of a pattern (%d, %0Nd or a run of #).
std::string ExpandPattern(const std::string& pattern, long n);

// Chooses the source for the options and settles the output size and frame
// count (the input's size and the sequence length unless given).
std::unique_ptr<FrameSource> MakeFrameSource(const Options& options, int* width, int* height, int* frames,
                                             std::string* error);

}  // namespace zrender
