// The one owner of the programs an instance builds after GL initialisation
// (main-program copies, debris material copies, the reveal, blit and debris
// programs), and the one policy for them:
// - Start at GL initialisation hands a program to the driver at once (a pause
//   is expected there); inside frames it only queues the program;
// - Poll, once per frame whatever the knobs, moves every started program on,
//   so that a program no longer wanted still finishes and frees its stages,
//   and then does at most one job: the first draw of a linked program, or else
//   the start of the next queued one. A start costs the compiler's front end
//   in the calling thread (all of it where the driver builds in the caller's
//   thread), a first draw the driver's code generation: one of them a frame
//   spreads the work instead of stacking it in the frame a knob turned;
// - a newly linked program gets its first draw on a small target of the same
//   formats as its real draws before any pass may use it; programs whose
//   arrival changes the picture (the reveal, debris, blit) go first, in the
//   order they were asked for, then the copies that draw what their fallback
//   draws, so that copies never delay what the picture shows;
// - without background building the same queue runs: a program is compiled
//   in a frame of its own and drawn first in the next;
// - Ready answers the pass, which draws its fallback until then and for good
//   when the build failed (logged once, with the driver's text).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ffgl/FirstDraw.h"
#include "ffgl/HostFormats.h"
#include "ffgl/PendingProgram.h"

namespace ffglex {

class ProgramBuilder {
 public:
  ProgramBuilder() = default;
  ~ProgramBuilder() { Release(); }
  ProgramBuilder(const ProgramBuilder&) = delete;
  ProgramBuilder& operator=(const ProgramBuilder&) = delete;

  // With the instance's context current at GL initialisation: records whether
  // this context compiles in the background. Without it programs are built
  // synchronously (at GL initialisation, or in a frame of their own), and
  // nothing asks the driver for a completion status. Until
  // FirstDrawsAtInitialisation, Start builds at once.
  void Initialise();
  bool Background() const { return background_; }

  // Starts building the program under key (inside frames: queues it), unless
  // it was started before. sameAsFallback: a copy that draws what its fallback
  // draws, only faster.
  void Start(const std::string& key, const std::string& vertexText, const std::string& fragmentText,
             DrawShape shape = {}, bool sameAsFallback = false);
  // The program once it is linked and has had its first draw (the pass may
  // use it in the frame of that draw); null before,
  // when the build failed and when it was never started.
  const GlProgram* Ready(std::string_view key) const;
  bool Started(std::string_view key) const { return entries_.find(key) != entries_.end(); }
  bool Failed(std::string_view key) const;
  // Once per frame, before the passes draw. Does this frame's one job: a
  // first draw into its own target at its own viewport (the bindings it
  // touches are restored, the viewport too), or the next start.
  void Poll(const ScreenQuad& quad);
  // At the end of GL initialisation, outside any frame: every program the
  // driver has finished already gets its first draw now (a driver that builds
  // in the caller's thread has them all), so the first frame can use them.
  // Later starts queue.
  void FirstDrawsAtInitialisation(const ScreenQuad& quad);
  // The first draw of a program this builder does not own (one made at GL
  // initialisation), done now: its first real draw then finds the driver's
  // code made.
  static void WarmNow(const GlProgram& program, const DrawShape& shape, const ScreenQuad& quad,
                      const HostFormats& host = {});
  // What warm-ups use for kHostFramebufferFormat and the host's input: a
  // single-sampled GL_RGBA8 framebuffer and a GL_RGBA8 input of no particular
  // size until LearnHostFramebuffer has read the host's.
  const HostFormats& Host() const { return host_; }
  // Inside a host call: reads the colour format and sample count of the
  // host's framebuffer and the format of its input texture once (questions
  // the driver answers only after its queue drains, so never in a steady
  // frame). A framebuffer format that cannot be read stays GL_RGBA8, said
  // once in the log. True when anything differs from what warm-ups used so far.
  bool LearnHostFramebuffer(TextureName hostInput, int32_t inputWidth, int32_t inputHeight);
  bool HostFramebufferLearned() const { return hostLearned_; }
  // Every ready program that draws into the host's framebuffer or may read
  // its input draws once more in their formats (after LearnHostFramebuffer
  // changed them).
  void WarmHostTargetsAgain(const ScreenQuad& quad);
  // Frees one program (a set that cannot be complete), so a later Start builds it again.
  void Forget(std::string_view key);
  void Release();

  // Programs started and neither ready nor failed, in this builder.
  int Building() const;
  // The same over every builder of the library: a test draws frames until it
  // is 0 to know every program it asked for is in use.
  static int BuildingInLibrary();
  // Test seam: programs whose key starts with prefix get a fragment text that
  // fails to compile, the way a driver that rejects them would.
  void BreakForTesting(std::string prefix) { brokenPrefix_ = std::move(prefix); }

 private:
  enum class Stage { kQueued, kBuilding, kLinked, kReady, kFailed };
  struct Entry {
    PendingProgram program;
    std::string vertexText, fragmentText;  // kept while queued
    DrawShape shape;
    Stage stage = Stage::kBuilding;
    uint64_t order = 0;  // of the starts
    bool sameAsFallback = false;
    bool DrawsBefore(const Entry& o) const {
      return sameAsFallback != o.sameAsFallback ? !sameAsFallback : order < o.order;
    }
  };
  static bool CountsAsBuilding(Stage s) { return s != Stage::kReady && s != Stage::kFailed; }
  void SetStage(Entry& e, Stage s);
  void StartNow(Entry& e);
  // The entry of the given stage that goes first; null when there is none.
  Entry* First(Stage s);

  // Looked up by views: a frame's questions allocate nothing.
  std::map<std::string, Entry, std::less<>> entries_;
  uint64_t starts_ = 0;
  bool background_ = false;
  bool initialised_ = false, initialising_ = false;
  HostFormats host_;
  bool hostLearned_ = false;
  std::string brokenPrefix_;
};

}  // namespace ffglex
