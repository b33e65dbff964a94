#include "tests/support/FaultDriver.h"

#include <GL/glew.h>
#include <dlfcn.h>

#include <cstdio>

#include <utility>

namespace ztest {

namespace {

struct Plan {
  bool installed = false, armed = false;
  int calls[kFaultKinds] = {};
  int failKind = -1, failAt = 0;
  bool fromKOn = false;
  // What the refused calls raised and the host has not read yet.
  GLenum pendingError = GL_NO_ERROR;
  std::vector<Refusal> refusals, journal;

  // Counts the call; true when it is to be refused.
  bool Refuse(FaultKind kind) {
    if (!installed || !armed) return false;
    const int k = ++calls[static_cast<int>(kind)];
    if (failKind != static_cast<int>(kind)) return false;
    return k == failAt || (fromKOn && k > failAt);
  }
  // Every counted call goes into the journal, the refused ones into the refusals too.
  void Record(FaultKind kind, int32_t w, int32_t h, uint32_t format, bool refused) {
    Refusal r;
    r.kind = kind;
    r.call = calls[static_cast<int>(kind)];
    r.width = w;
    r.height = h;
    r.format = format;
    journal.push_back(r);
    if (refused) refusals.push_back(r);
  }
  // GL keeps the first error until it is read.
  void Raise(GLenum error) {
    if (pendingError == GL_NO_ERROR) pendingError = error;
  }
};
Plan g_plan;

PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC g_renderbufferStorage;
PFNGLCHECKFRAMEBUFFERSTATUSPROC g_checkFramebufferStatus;
PFNGLCOMPILESHADERPROC g_compileShader;
PFNGLLINKPROGRAMPROC g_linkProgram;

constexpr const char* kRefusedText = "#version 410 core\nvoid main() { refused }\n";
// A second main: every program it is attached to fails to link.
constexpr const char* kSecondMain =
    "#version 410 core\nout vec4 refusedColour;\nvoid main() { refusedColour = vec4(0.0); }\n";

void GLAPIENTRY RenderbufferStorage(GLenum target, GLsizei samples, GLenum format, GLsizei w, GLsizei h) {
  const bool refuse = g_plan.Refuse(FaultKind::kStorage);
  if (g_plan.armed) g_plan.Record(FaultKind::kStorage, w, h, format, refuse);
  if (refuse) {
    g_plan.Raise(GL_OUT_OF_MEMORY);
    return;
  }
  g_renderbufferStorage(target, samples, format, w, h);
}

GLenum GLAPIENTRY CheckFramebufferStatus(GLenum target) {
  const bool refuse = g_plan.Refuse(FaultKind::kFramebuffer);
  if (!g_plan.armed) return g_checkFramebufferStatus(target);
  GLint bound = 0;
  glGetIntegerv(target == GL_READ_FRAMEBUFFER ? GL_READ_FRAMEBUFFER_BINDING : GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  GLint w = 0, h = 0, type = GL_NONE, name = 0;
  if (bound) {
    glGetFramebufferAttachmentParameteriv(target, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    glGetFramebufferAttachmentParameteriv(target, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    if (type == GL_TEXTURE) {
      glGetTextureLevelParameteriv(static_cast<GLuint>(name), 0, GL_TEXTURE_WIDTH, &w);
      glGetTextureLevelParameteriv(static_cast<GLuint>(name), 0, GL_TEXTURE_HEIGHT, &h);
    }
  }
  g_plan.Record(FaultKind::kFramebuffer, w, h, 0, refuse);
  return refuse ? GL_FRAMEBUFFER_UNSUPPORTED : g_checkFramebufferStatus(target);
}

// A few of the sampler names a shader declares: enough to tell programs apart in a report.
std::string SamplersOf(GLuint shader) {
  GLint length = 0;
  __glewGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
  std::string text(static_cast<size_t>(length > 0 ? length : 1), '\0');
  __glewGetShaderSource(shader, static_cast<GLsizei>(text.size()), nullptr, &text[0]);
  std::string names;
  for (size_t at = text.find("sampler2D "); at != std::string::npos && names.size() < 48;
       at = text.find("sampler2D ", at + 1)) {
    const size_t start = at + 10, end = text.find_first_of(";,)[ ", start);
    if (end != std::string::npos) names += (names.empty() ? "" : ",") + text.substr(start, end - start);
  }
  return names;
}

void GLAPIENTRY CompileShader(GLuint shader) {
  const bool refuse = g_plan.Refuse(FaultKind::kCompile);
  if (g_plan.armed) {
    g_plan.Record(FaultKind::kCompile, 0, 0, 0, refuse);
    g_plan.journal.back().what = SamplersOf(shader);
    if (refuse) g_plan.refusals.back().what = g_plan.journal.back().what;
  }
  if (refuse) {
    __glewShaderSource(shader, 1, &kRefusedText, nullptr);
  }
  g_compileShader(shader);
}

void GLAPIENTRY LinkProgram(GLuint program) {
  const bool refuse = g_plan.Refuse(FaultKind::kLink);
  if (g_plan.armed) g_plan.Record(FaultKind::kLink, 0, 0, 0, refuse);
  if (!refuse) {
    g_linkProgram(program);
    return;
  }
  const GLuint extra = __glewCreateShader(GL_FRAGMENT_SHADER);
  __glewShaderSource(extra, 1, &kSecondMain, nullptr);
  g_compileShader(extra);
  __glewAttachShader(program, extra);
  g_linkProgram(program);
  __glewDetachShader(program, extra);
  __glewDeleteShader(extra);
}

}  // namespace

// The plug-in's calls of these two bind to the definitions the executable
// exports, which come before the GL library's.
extern "C" __attribute__((visibility("default"))) void glTexImage2D(GLenum target, GLint level, GLint format,
                                                                     GLsizei w, GLsizei h, GLint border,
                                                                     GLenum transfer, GLenum type,
                                                                     const void* data) {
  using TexImage2D = void(GLAPIENTRY*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
  static const auto real = reinterpret_cast<TexImage2D>(dlsym(RTLD_NEXT, "glTexImage2D"));
  const bool refuse = g_plan.Refuse(FaultKind::kStorage);
  if (g_plan.armed) g_plan.Record(FaultKind::kStorage, w, h, static_cast<uint32_t>(format), refuse);
  if (refuse) {
    g_plan.Raise(GL_OUT_OF_MEMORY);
    return;
  }
  real(target, level, format, w, h, border, transfer, type, data);
}

extern "C" __attribute__((visibility("default"))) GLenum glGetError() {
  using GetError = GLenum(GLAPIENTRY*)();
  static const auto real = reinterpret_cast<GetError>(dlsym(RTLD_NEXT, "glGetError"));
  if (g_plan.pendingError != GL_NO_ERROR) return std::exchange(g_plan.pendingError, static_cast<GLenum>(GL_NO_ERROR));
  return real();
}

const char* FaultKindName(FaultKind kind) {
  switch (kind) {
    case FaultKind::kStorage: return "storage";
    case FaultKind::kFramebuffer: return "framebuffer";
    case FaultKind::kCompile: return "compile";
    case FaultKind::kLink: return "link";
  }
  return "?";
}

std::string Refusal::Describe() const {
  std::string s = std::string(FaultKindName(kind)) + " #" + std::to_string(call);
  if (width || height) s += " " + std::to_string(width) + "x" + std::to_string(height);
  if (format) s += " format 0x" + [](uint32_t f) {
    char b[16];
    std::snprintf(b, sizeof b, "%x", f);
    return std::string(b);
  }(format);
  if (!what.empty()) s += " (" + what + ")";
  return s;
}

FaultDriver::FaultDriver() {
  g_plan = Plan();
  g_renderbufferStorage = std::exchange(__glewRenderbufferStorageMultisample, &RenderbufferStorage);
  g_checkFramebufferStatus = std::exchange(__glewCheckFramebufferStatus, &CheckFramebufferStatus);
  g_compileShader = std::exchange(__glewCompileShader, &CompileShader);
  g_linkProgram = std::exchange(__glewLinkProgram, &LinkProgram);
  g_plan.installed = true;
}

FaultDriver::~FaultDriver() {
  __glewRenderbufferStorageMultisample = g_renderbufferStorage;
  __glewCheckFramebufferStatus = g_checkFramebufferStatus;
  __glewCompileShader = g_compileShader;
  __glewLinkProgram = g_linkProgram;
  g_plan.installed = false;
}

void FaultDriver::FailAt(FaultKind kind, int k, bool fromKOn) {
  g_plan.failKind = static_cast<int>(kind);
  g_plan.failAt = k;
  g_plan.fromKOn = fromKOn;
}

void FaultDriver::Arm(bool on) { g_plan.armed = on; }
int FaultDriver::Calls(FaultKind kind) const { return g_plan.calls[static_cast<int>(kind)]; }
std::vector<Refusal> FaultDriver::TakeRefusals() { return std::exchange(g_plan.refusals, {}); }
const std::vector<Refusal>& FaultDriver::Journal() const { return g_plan.journal; }

}  // namespace ztest
