/*
 * Runs another program with pipes on its standard input and output and collects its exit status.
 * Start hands back an object that owns the process id and our pipe ends; Write and Read block
 * while moving data, and Wait or Stop closes the pipes and reaps the child. A descriptor or pid_
 * of -1 means already released, which makes repeated closing harmless. The log helpers provide a
 * file for the child's error output and pick the last message from it.
 */
#include "tools/render/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

// posix_spawnp gets this list, so the child inherits our environment.
extern char** environ;

namespace zrender {

namespace {

void CloseFd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

}  // namespace

// argv must hold at least the program name, which is also used in the error messages. On failure
// the result is null and the pipe ends opened here are closed again.
std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv, Pipe pipes,
                                                  const std::string& errorLog, std::string* error) {
  // -1 marks an end that was not opened, so CloseFd can be run over all four after a partial
  // failure.
  int in[2] = {-1, -1}, out[2] = {-1, -1};
  const bool wantIn = pipes == Pipe::kToChild || pipes == Pipe::kBoth;
  const bool wantOut = pipes == Pipe::kFromChild || pipes == Pipe::kBoth;
  // Close-on-exec, so a later child never holds our end open and hides an EOF.
  if ((wantIn && pipe2(in, O_CLOEXEC) != 0) || (wantOut && pipe2(out, O_CLOEXEC) != 0)) {
    if (error) *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    for (int* fd : {&in[0], &in[1], &out[0], &out[1]}) CloseFd(fd);
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate made in the child does not carry close-on-exec, so it survives the exec while
  // the original pipe ends close. A direction without a pipe is tied to /dev/null and does not
  // touch our own terminal.
  if (wantIn)
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (wantOut)
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errorLog.empty() ? "/dev/null" : errorLog.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The child starts with the default handling of the signals we ignore: a
  // child whose reader has gone should end, and one past a file size limit
  // should stop (ffmpeg carries on after such write errors and reports success).
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args;
  // The pointers refer to the strings in argv, which outlive the spawn call. The list must end in
  // a null pointer.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // Searches PATH for the program and returns the error number directly, so rc is examined instead
  // of errno.
  const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The child's ends are closed here whether or not it started. If we kept out[1], Read would not
  // see end of file after the child exits.
  CloseFd(&in[0]);
  CloseFd(&out[1]);
  if (rc != 0) {
    CloseFd(&in[1]);
    CloseFd(&out[0]);
    if (error)
      *error = rc == ENOENT ? argv[0] + " not found: install it (scripts/setup.sh installs ffmpeg)"
                            : "cannot start " + argv[0] + ": " + std::strerror(rc);
    return nullptr;
  }
  std::unique_ptr<ChildProcess> child(new ChildProcess());
  child->pid_ = pid;
  child->toChild_ = in[1];
  child->fromChild_ = out[0];
  return child;
}

// Does nothing more after a completed Wait or Stop, since both set pid_ to -1.
ChildProcess::~ChildProcess() {
  if (pid_ > 0) Stop();
}

// A pipe may take part of the data, so the loop goes on until all is written. After CloseInput it
// returns false unless size is 0.
bool ChildProcess::Write(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0 && toChild_ >= 0) {
    const ssize_t n = write(toChild_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // EPIPE: the child has gone (SIGPIPE is ignored)
    p += n;
    size -= static_cast<size_t>(n);
  }
  return size == 0;
}

// Fills the whole buffer if it can; a short count means end of file, a read error or no open pipe.
size_t ChildProcess::Read(void* data, size_t size) {
  char* p = static_cast<char*>(data);
  size_t done = 0;
  while (done < size && fromChild_ >= 0) {
    const ssize_t n = read(fromChild_, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

std::string ChildProcess::ReadAll() {
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = Read(buf, sizeof buf)) > 0) text.append(buf, n);
  return text;
}

// Gives the child end of file on its input while its output can still be read.
void ChildProcess::CloseInput() { CloseFd(&toChild_); }

void ChildProcess::ClosePipes() {
  CloseFd(&toChild_);
  CloseFd(&fromChild_);
}

// Closes both pipes first, so output has to be read before this call. Returns the exit code, or
// the negated signal number: a child ended by SIGTERM gives -15.
int ChildProcess::Wait() {
  ClosePipes();
  if (pid_ <= 0) return -1;
  int status = 0;
  pid_t r;
  do r = waitpid(pid_, &status, 0);
  while (r < 0 && errno == EINTR);
  pid_ = -1;
  if (r < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

void ChildProcess::Stop() {
  ClosePipes();  // most children end by themselves once their pipes close
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  for (int i = 0; i < 100; ++i) {  // up to two seconds to finish cleanly
    // With WNOHANG the call returns 0 while the child still runs, so this polls every 20 ms, 100
    // times at most.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid_, SIGKILL);
  // SIGKILL cannot be caught, so a blocking wait is acceptable here; it reaps the child and
  // retries when interrupted by a signal.
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

// Returns the last line that is not blank after trimming, or an empty string if the log cannot be
// opened.
std::string LastLogLine(const std::string& logPath) {
  std::ifstream in(logPath);
  std::string line, last;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) last = line;
  }
  return last;
}

std::string TempLogPath(const char* tag) {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/zyki-render-" + tag + "-XXXXXX";
  // mkstemp writes the chosen name over the X characters, so it needs a writable, zero-terminated
  // copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  // Start sends error output to /dev/null when given an empty path, so this result can be passed
  // on to it.
  if (fd < 0) return {};
  // The file stays on disk; Start opens it again by name and truncates it.
  close(fd);
  return name.data();
}

}  // namespace zrender
