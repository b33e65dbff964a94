// A program compiled and linked in the driver's background threads
// (GL_KHR_parallel_shader_compile / GL_ARB_parallel_shader_compile), for
// programs built while frames are running. Start hands the texts to the
// driver and asks for the link at once (the extension lets a link be asked for
// before the stages are compiled); Poll asks only the program's
// GL_COMPLETION_STATUS, so no frame waits for the compiler, and finds the
// linked program once the driver reports it done. Until then the caller draws
// with its fallback. Move-only, one owner; Release frees a program that is
// still being built. ProgramBuilder is the one owner in this library.
#pragma once

#include <cstdint>
#include <string>

#include "ffgl/GlShader.h"

namespace ffglex {

// Whether the current context can compile in the background. Asked per
// context: a host may give instances contexts of different drivers.
bool ContextCompilesInBackground();

class PendingProgram {
 public:
  PendingProgram() = default;
  ~PendingProgram();
  PendingProgram(PendingProgram&& o) noexcept;
  PendingProgram& operator=(PendingProgram&& o) noexcept;
  PendingProgram(const PendingProgram&) = delete;
  PendingProgram& operator=(const PendingProgram&) = delete;

  // In the background: both stages and the link are handed to the driver, and
  // nothing waits. Otherwise (or in a test run whose programs are ready from
  // the start) the program is built here, as a synchronous compile would.
  // Releases whatever was there first.
  void Start(const std::string& vertexText, const std::string& fragmentText, bool background);
  // Never blocks: true once the program is linked. A failed compile or link is
  // logged once, with the driver's text, and every later Poll is free.
  bool Poll();
  void Release();

  bool Started() const { return state_ != State::kIdle; }
  bool Linking() const { return state_ == State::kLinking; }
  bool Linked() const { return state_ == State::kLinked; }
  bool Failed() const { return state_ == State::kFailed; }
  // The program; empty until Linked.
  const GlProgram& program() const { return program_; }

  // Test hook: Start builds and links at once, so a program is ready in the
  // frame that first asks for it (a run whose programs were ready from the start).
  static void CompleteAtStartForTesting(bool on);
  static bool CompleteAtStart();

 private:
  enum class State { kIdle, kLinking, kLinked, kFailed };
  void FinishLink();
  void Fail();
  void DeleteStages();

  State state_ = State::kIdle;
  ShaderObject vertex_, fragment_;
  ProgramObject linking_;
  GlProgram program_;
};

}  // namespace ffglex
