// Where rendered frames go: a folder of PNG frames, or a video file. Frames
// arrive with straight alpha; an output that cannot keep alpha (or any, when
// the user chose a background) flattens them over the background first.
#pragma once

#include <memory>
#include <string>

#include "tools/render/Args.h"
#include "tools/render/Image.h"

namespace zrender {

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual bool Write(int index, const Image& straight, std::string* error) = 0;
  // Completes the output under its final name.
  virtual bool Finish(std::string* error) = 0;
  // Removes what cannot stand on its own (a partial video); frames already
  // written are whole pictures and stay.
  virtual void Abort() = 0;
  // For the summary: "out/a/frame_00000.png .. frame_00047.png", "clip.mp4".
  virtual std::string Describe(int framesWritten) const = 0;
};

// True when --out names a video file rather than a folder of frames.
bool IsVideoOutput(const std::string& out);
// Checks the destination (its folder exists and can be written) and opens it;
// nothing is created under the final name until Finish for videos.
std::unique_ptr<FrameSink> MakeFrameSink(const Options& options, int width, int height, double fps,
                                         std::string* error);

}  // namespace zrender
