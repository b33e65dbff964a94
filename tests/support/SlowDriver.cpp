#include "tests/support/SlowDriver.h"

#include <GL/glew.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace ztest {

namespace {

// GL_COMPLETION_STATUS_KHR and _ARB share the value.
constexpr GLenum kCompletionStatus = 0x91B1;

struct Books {
  int notYet = 0;
  bool countWaits = false;
  std::map<GLuint, int> shaderAnswers, programAnswers;  // "not yet" answers still to give
  std::set<GLuint> pendingShaders, pendingPrograms;     // made here, not yet reported complete
  std::map<GLuint, std::vector<GLuint>> attached;
  int waits = 0, completionQueries = 0, programsMade = 0;
  std::vector<std::string> what;
  // A use before completion: a wait in a frame; outside, where the plug-in
  // rightly waits (GL initialisation builds its required programs at once),
  // the object is complete from then on.
  void Wait(std::set<GLuint>& pending, const char* call, GLuint name) {
    if (!countWaits) {
      pending.erase(name);
      return;
    }
    ++waits;
    if (what.size() < 10) what.push_back(std::string(call) + " " + std::to_string(name));
  }
};
Books g_books;

PFNGLCREATESHADERPROC g_createShader;
PFNGLCREATEPROGRAMPROC g_createProgram;
PFNGLDELETESHADERPROC g_deleteShader;
PFNGLDELETEPROGRAMPROC g_deleteProgram;
PFNGLATTACHSHADERPROC g_attachShader;
PFNGLGETSHADERIVPROC g_getShaderiv;
PFNGLGETPROGRAMIVPROC g_getProgramiv;
PFNGLGETSHADERINFOLOGPROC g_getShaderInfoLog;
PFNGLGETPROGRAMINFOLOGPROC g_getProgramInfoLog;
PFNGLUSEPROGRAMPROC g_useProgram;

GLuint GLAPIENTRY CreateShader(GLenum type) {
  const GLuint s = g_createShader(type);
  g_books.shaderAnswers[s] = g_books.notYet;
  g_books.pendingShaders.insert(s);
  return s;
}
GLuint GLAPIENTRY CreateProgram() {
  const GLuint p = g_createProgram();
  ++g_books.programsMade;
  g_books.programAnswers[p] = g_books.notYet;
  g_books.pendingPrograms.insert(p);
  g_books.attached.erase(p);
  return p;
}
void GLAPIENTRY DeleteShader(GLuint s) {
  g_books.shaderAnswers.erase(s);
  g_books.pendingShaders.erase(s);
  g_deleteShader(s);
}
void GLAPIENTRY DeleteProgram(GLuint p) {
  g_books.programAnswers.erase(p);
  g_books.pendingPrograms.erase(p);
  g_books.attached.erase(p);
  g_deleteProgram(p);
}
void GLAPIENTRY AttachShader(GLuint p, GLuint s) {
  g_books.attached[p].push_back(s);
  g_attachShader(p, s);
}
void GLAPIENTRY GetShaderiv(GLuint s, GLenum pname, GLint* v) {
  if (pname == kCompletionStatus) {
    ++g_books.completionQueries;
    auto it = g_books.shaderAnswers.find(s);
    if (it != g_books.shaderAnswers.end() && it->second > 0) {
      --it->second;
      *v = GL_FALSE;
      return;
    }
    g_getShaderiv(s, pname, v);
    if (*v == GL_TRUE) g_books.pendingShaders.erase(s);
    return;
  }
  if (g_books.pendingShaders.count(s)) g_books.Wait(g_books.pendingShaders, "glGetShaderiv", s);
  g_getShaderiv(s, pname, v);
}
void GLAPIENTRY GetProgramiv(GLuint p, GLenum pname, GLint* v) {
  if (pname == kCompletionStatus) {
    ++g_books.completionQueries;
    auto it = g_books.programAnswers.find(p);
    if (it != g_books.programAnswers.end() && it->second > 0) {
      --it->second;
      *v = GL_FALSE;
      return;
    }
    g_getProgramiv(p, pname, v);
    if (*v == GL_TRUE) {
      // A linked program's stages are compiled.
      g_books.pendingPrograms.erase(p);
      for (GLuint s : g_books.attached[p]) g_books.pendingShaders.erase(s);
    }
    return;
  }
  if (g_books.pendingPrograms.count(p)) g_books.Wait(g_books.pendingPrograms, "glGetProgramiv", p);
  g_getProgramiv(p, pname, v);
}
void GLAPIENTRY GetShaderInfoLog(GLuint s, GLsizei n, GLsizei* len, GLchar* log) {
  if (g_books.pendingShaders.count(s)) g_books.Wait(g_books.pendingShaders, "glGetShaderInfoLog", s);
  g_getShaderInfoLog(s, n, len, log);
}
void GLAPIENTRY GetProgramInfoLog(GLuint p, GLsizei n, GLsizei* len, GLchar* log) {
  if (g_books.pendingPrograms.count(p)) g_books.Wait(g_books.pendingPrograms, "glGetProgramInfoLog", p);
  g_getProgramInfoLog(p, n, len, log);
}
void GLAPIENTRY UseProgram(GLuint p) {
  if (p && g_books.pendingPrograms.count(p)) g_books.Wait(g_books.pendingPrograms, "glUseProgram", p);
  g_useProgram(p);
}

}  // namespace

void LoadPluginEntryPoints(const zhost::PluginLibrary& lib) {
  if (FFInstanceID first = lib.Instantiate(16, 16)) lib.Deinstantiate(first);
}

SlowDriver::SlowDriver(int notYetAnswers) {
  g_books = Books();
  g_books.notYet = notYetAnswers;
  g_createShader = std::exchange(__glewCreateShader, &CreateShader);
  g_createProgram = std::exchange(__glewCreateProgram, &CreateProgram);
  g_deleteShader = std::exchange(__glewDeleteShader, &DeleteShader);
  g_deleteProgram = std::exchange(__glewDeleteProgram, &DeleteProgram);
  g_attachShader = std::exchange(__glewAttachShader, &AttachShader);
  g_getShaderiv = std::exchange(__glewGetShaderiv, &GetShaderiv);
  g_getProgramiv = std::exchange(__glewGetProgramiv, &GetProgramiv);
  g_getShaderInfoLog = std::exchange(__glewGetShaderInfoLog, &GetShaderInfoLog);
  g_getProgramInfoLog = std::exchange(__glewGetProgramInfoLog, &GetProgramInfoLog);
  g_useProgram = std::exchange(__glewUseProgram, &UseProgram);
}

SlowDriver::~SlowDriver() {
  __glewCreateShader = g_createShader;
  __glewCreateProgram = g_createProgram;
  __glewDeleteShader = g_deleteShader;
  __glewDeleteProgram = g_deleteProgram;
  __glewAttachShader = g_attachShader;
  __glewGetShaderiv = g_getShaderiv;
  __glewGetProgramiv = g_getProgramiv;
  __glewGetShaderInfoLog = g_getShaderInfoLog;
  __glewGetProgramInfoLog = g_getProgramInfoLog;
  __glewUseProgram = g_useProgram;
}

void SlowDriver::CountWaits(bool on) { g_books.countWaits = on; }
int SlowDriver::waits() const { return g_books.waits; }
int SlowDriver::completionQueries() const { return g_books.completionQueries; }
int SlowDriver::programsMade() const { return g_books.programsMade; }

std::string SlowDriver::Describe() const {
  std::string s;
  for (const std::string& w : g_books.what) s += w + "; ";
  return s;
}

}  // namespace ztest
