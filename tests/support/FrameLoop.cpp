/*
 * Drives one plug-in instance through a host's frames and reports the first trouble as text
 * instead of a test failure. Output, input texture and instance are made once and reused, and each
 * pass sets the time, prepares the host state, processes and checks the state.
 */
#include "tests/support/FrameLoop.h"

#include <chrono>
#include <cstdint>
#include <vector>

#include "host/GlStateCheck.h"
#include "host/HostFramebuffer.h"

namespace ztest {

FrameLoopResult RunFrameLoop(const zhost::PluginLibrary& lib, int width, int height, int frames, double seconds) {
  FrameLoopResult result;
  // Half the output size, but at least 1: a width of 1 would otherwise halve to 0.
  const int iw = width / 2 > 0 ? width / 2 : 1, ih = height / 2 > 0 ? height / 2 : 1;
  zhost::HostFramebuffer output(width, height);
  zhost::HostTexture input(iw, ih);
  std::vector<uint8_t> picture(static_cast<size_t>(iw) * ih * 4);
  for (size_t i = 0; i < picture.size(); i += 4) {
    // The cast wraps at 256, giving a varied pattern: at i = 40 red is 280 - 256 = 24 and green is
    // 120.
    picture[i] = static_cast<uint8_t>(i * 7);
    picture[i + 1] = static_cast<uint8_t>(i * 3);
    picture[i + 2] = 128;
    picture[i + 3] = 255;
  }
  input.Upload(picture.data(), iw, ih);

  FFInstanceID instance = lib.Instantiate(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  if (!instance) {
    result.problem = "instantiation failed";
    return result;
  }
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  while (result.problem.empty() && (result.frames < frames || elapsed() < seconds)) {
    // Time follows the frame count, not the clock, so frame 90 is at 1.5 s on a machine of any
    // speed.
    lib.SetTime(instance, result.frames / 60.0);
    const zhost::HostGlState host = zhost::PrepareHostState(output.fbo(), 0, 0, width, height);
    const FFResult r = lib.Process(instance, input.name(), static_cast<uint32_t>(iw), static_cast<uint32_t>(ih),
                                   static_cast<uint32_t>(iw), static_cast<uint32_t>(ih), output.fbo());
    const std::string state = zhost::CheckHostState(host);
    if (r != FF_SUCCESS) result.problem = "frame " + std::to_string(result.frames) + " failed";
    // Replaces the failure text if the same frame also failed.
    if (!state.empty()) result.problem = "frame " + std::to_string(result.frames) + ": " + state;
    ++result.frames;
  }
  if (lib.Deinstantiate(instance) != FF_SUCCESS && result.problem.empty()) result.problem = "de-instantiation failed";
  return result;
}

}  // namespace ztest
