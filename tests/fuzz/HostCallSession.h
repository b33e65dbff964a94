// An adversarial host: reads a byte string as a sequence of plugMain calls
// (every function code, retired and unknown ones included; hostile parameter
// values; instances that are null, freed or never handed out; frames with
// missing, empty, oversized or bogus inputs and viewports; host times that
// jump, stand still or run backwards) against the real plug-in in a real
// headless context. It stops the process on anything a host would suffer:
// a changed GL state or GL error after a frame, a held text that changed or
// vanished, GL objects left behind once every instance is gone.
//
// Fair to the plug-in: a structure pointer is either null or a correctly
// sized block (its contents are anything), and arrays it points to hold as
// many entries as their count says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zfuzz {

struct Counts {
  uint64_t inputs = 0;
  uint64_t calls = 0;   // plugMain calls, frames included
  uint64_t frames = 0;  // process calls among them
  uint64_t framesSucceeded = 0;
  uint64_t instancesMade = 0;
  double frameSeconds = 0, instantiateSeconds = 0;  // where the time goes
};

class HostCallSession {
 public:
  // Loads the plug-in and makes the context; stops the process when it cannot.
  static HostCallSession& Get();
  // One input: its calls, then every instance released and the checks above.
  void Run(const uint8_t* data, size_t size);
  const Counts& counts() const { return counts_; }

  struct State;  // the host's side: context, plug-in, its objects and handles

 private:
  HostCallSession();
  std::unique_ptr<State> s_;
  Counts counts_;
};

}  // namespace zfuzz
