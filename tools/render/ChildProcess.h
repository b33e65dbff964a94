// A program run beside the renderer with its input and/or output on pipes
// (POSIX only). Its errors go to a log file the caller names, so a chatty
// child can never fill a pipe nobody reads and stall both sides. Every child
// is waited for: ended ones are reaped, abandoned ones are stopped first.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zrender {

class ChildProcess {
 public:
  enum class Pipe { kNone, kToChild, kFromChild, kBoth };

  // argv[0] is looked up on PATH. False with a one-line reason when it cannot start
  // (a missing program says so by name).
  static std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& argv, Pipe pipes,
                                             const std::string& errorLog, std::string* error);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // False when the child has gone (broken pipe) or the write failed.
  bool Write(const void* data, size_t size);
  // Reads up to size bytes, looping over short reads; fewer only at the end of its output.
  size_t Read(void* data, size_t size);
  std::string ReadAll();
  void CloseInput();
  // Closes the pipes and waits; the exit code, or -signal when it was killed.
  int Wait();
  // Asks it to stop, then insists; always reaps it.
  void Stop();

 private:
  ChildProcess() = default;
  void ClosePipes();
  pid_t pid_ = -1;
  int toChild_ = -1, fromChild_ = -1;
};

// The last non-empty line of a child's error log, for one-line messages.
std::string LastLogLine(const std::string& logPath);
// A fresh, empty log file name in the temp folder, removed by the caller.
std::string TempLogPath(const char* tag);

}  // namespace zrender
