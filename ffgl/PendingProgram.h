// A program compiled and linked in the driver's background threads
// (GL_KHR_parallel_shader_compile / GL_ARB_parallel_shader_compile), for
// programs built while frames are running. Start hands the texts to the
// driver and returns; Poll asks only GL_COMPLETION_STATUS until the driver
// says a stage is done, so no frame waits for the compiler, and yields the
// linked program once it is. Until then the caller draws with its fallback.
// Move-only, one owner; Release frees a program that is still compiling.
#pragma once

#include <cstdint>
#include <string>

#include "ffgl/GlShader.h"

namespace ffglex {

// Lets the driver use as many compiler threads as it likes, when it can
// compile in the background; call with the context current at GL
// initialisation. True when it can.
bool EnableParallelCompile();
// What the last EnableParallelCompile found.
bool ParallelCompileAvailable();

class PendingProgram {
 public:
  PendingProgram() = default;
  ~PendingProgram();
  PendingProgram(PendingProgram&& o) noexcept;
  PendingProgram& operator=(PendingProgram&& o) noexcept;
  PendingProgram(const PendingProgram&) = delete;
  PendingProgram& operator=(const PendingProgram&) = delete;

  // Starts compiling both stages; the first Poll that finds both compiled
  // starts the link, a later one finds it linked. A Poll moves the program on
  // by one step at most, so that a driver that builds in the caller's thread
  // (the software renderer) spends the compile, the link and the first draw
  // in different frames when the caller polls once a frame and not in the
  // frame it started. Without parallel compilation the
  // program is built here, as a synchronous compile would. Releases whatever
  // was there first.
  void Start(const std::string& vertexText, const std::string& fragmentText);
  // Never blocks: the linked program once the driver reports it complete,
  // else null. A failed compile or link is logged once, the way GlProgram
  // logs it, and every later Poll returns null at no cost.
  const GlProgram* Poll();
  void Release();

  bool Started() const { return state_ != State::kIdle; }
  bool Compiling() const { return state_ == State::kCompiling || state_ == State::kLinking; }
  bool Ready() const { return state_ == State::kReady; }
  bool Failed() const { return state_ == State::kFailed; }
  // The program; empty until Ready.
  const GlProgram& program() const { return program_; }

  // Test hooks. Programs of this library that were started and are neither
  // ready, failed nor released: a test draws frames until this is 0 to know
  // every program it asked for is in use.
  static int CompilingCount();
  // Start builds and links at once, so a program is ready in the frame that
  // first asks for it (a run whose programs were ready from the start).
  static void CompleteAtStartForTesting(bool on);

 private:
  enum class State { kIdle, kCompiling, kLinking, kReady, kFailed };
  void SetState(State s);
  void StartLink();
  void FinishLink();
  void Fail();
  void DeleteStages();

  State state_ = State::kIdle;
  ShaderObject vertex_, fragment_;
  ProgramObject linking_;
  GlProgram program_;
};

}  // namespace ffglex
