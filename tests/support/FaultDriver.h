// A driver that says no: it counts the plug-in's calls of each kind that a GPU
// may refuse, and fails the k-th (once, or from the k-th on) the way a driver
// does. Storage (glTexImage2D, glRenderbufferStorageMultisample) is not made
// and GL_OUT_OF_MEMORY is raised; a completeness check answers
// GL_FRAMEBUFFER_UNSUPPORTED; a compile is handed a text that does not
// compile; a link is handed a second main so that it does not link. Each
// refusal is recorded with what it hit (the size and format of the storage,
// the first attachment's width of the framebuffer), so that a test can tell
// which failures the plug-in may pass on to the host.
//
// It wraps GLEW's entry points the way the slow driver does (see
// SlowDriver.h: load the plug-in's entry points first), and the two GL 1.1
// calls it needs, glTexImage2D and glGetError, through definitions the
// executable exports. Calls are counted only while armed, that is inside the
// plug-in's calls: the host's own GL work is never refused. One at a time per
// process; Linux only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ztest {

enum class FaultKind { kStorage, kFramebuffer, kCompile, kLink };
constexpr int kFaultKinds = 4;
const char* FaultKindName(FaultKind kind);

struct Refusal {
  FaultKind kind = FaultKind::kStorage;
  int call = 0;  // 1-based count of its kind
  // Storage: its size and internal format; framebuffer: attachment 0's width
  // and height (0 when not a texture).
  int32_t width = 0, height = 0;
  uint32_t format = 0;
  std::string what;  // a compile: the samplers its text declares
  std::string Describe() const;
};

class FaultDriver {
 public:
  FaultDriver();
  ~FaultDriver();
  FaultDriver(const FaultDriver&) = delete;
  FaultDriver& operator=(const FaultDriver&) = delete;

  // Fails the k-th call of the kind (1-based), and with fromKOn every later one too.
  void FailAt(FaultKind kind, int k, bool fromKOn);
  // Counts and refuses only while armed.
  void Arm(bool on);
  int Calls(FaultKind kind) const;
  // The refusals since the last take.
  std::vector<Refusal> TakeRefusals();
  // Every call counted, refused or not, in order.
  const std::vector<Refusal>& Journal() const;
};

}  // namespace ztest
