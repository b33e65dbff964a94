/*
 * Turns a count of finished frames into progress text and decides when to show it. FrameDone
 * measures the time since construction and has Line build the text; Finish ends a bar's line so
 * that other output can follow.
 */
#include "tools/render/Progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zrender {

namespace {

std::string ClockText(double seconds) {
  // Rounded before splitting, so 59.6 seconds reads 1:00 rather than 0:60; 3725 gives 1:02:05.
  const long s = std::lround(std::max(0.0, seconds));
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

}  // namespace

Progress::Progress(std::ostream& out, Style style, int total, int linesEvery)
    : out_(out), style_(style), total_(std::max(1, total)), every_(std::max(1, linesEvery)), start_(Clock::now()) {}

std::string Progress::Line(int done, int total, double seconds, bool bar, int barWidth) {
  // When an estimated total proves too small it grows with done, which keeps the unfilled width
  // from going negative.
  total = std::max({1, total, done});
  // With 12 of 48 frames done in 6 seconds the rate is 2.0 fps, 6 of 24 cells are filled and 0:18
  // is left.
  const double rate = seconds > 0 ? done / seconds : 0;
  std::string text;
  if (bar) {
    const int filled = static_cast<int>(static_cast<long long>(barWidth) * done / total);
    text = "[" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(barWidth - filled), '-') + "] ";
  }
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "frame %d/%d  %.1f fps", done, total, rate);
  text += numbers;
  if (rate > 0 && done < total) text += "  " + ClockText((total - done) / rate) + " left";
  return text;
}

void Progress::FrameDone(int done) {
  if (style_ == Style::kQuiet) return;
  const auto now = Clock::now();
  const double seconds = std::chrono::duration<double>(now - start_).count();
  if (style_ == Style::kLines) {
    if (done % every_ == 0 || done == total_) out_ << Line(done, total_, seconds, false) << '\n' << std::flush;
    return;
  }
  // Redrawing a terminal line is not free: about ten times a second is plenty.
  if (drawn_ && done < total_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  drawn_ = true;
  // The escape sequence clears what a longer previous text left behind.
  out_ << '\r' << Line(done, total_, seconds, true) << "\x1b[K" << std::flush;
}

void Progress::Finish() {
  if (style_ == Style::kBar && drawn_) out_ << '\n' << std::flush;
  // Lets the next FrameDone draw at once, so a bar interrupted by a message returns without delay.
  drawn_ = false;
}

}  // namespace zrender
