/*
 * Stands between the plug-in and the GL driver by swapping GLEW's function pointers for wrappers
 * and by defining glDrawArrays itself, with all records kept in the global g_books. The create
 * wrappers mark an object as pending, and completion queries use up its "not yet" answers and
 * clear the mark once the driver says true. Other wrapped uses of a pending object go to
 * Books::Wait. glDrawArrays also stores the state that StateOfDraw reads for programs made here.
 * Constructing a SlowDriver resets the books and installs the wrappers; destroying it puts the
 * pointers back but leaves the books as they are.
 */
#include "tests/support/SlowDriver.h"

#include <GL/glew.h>
#include <dlfcn.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace ztest {

namespace {

// GL_COMPLETION_STATUS_KHR and _ARB share the value.
constexpr GLenum kCompletionStatus = 0x91B1;

// Global because GL entry points are plain functions with no room for an object pointer.
struct Books {
  int notYet = 0;
  bool countWaits = false;
  std::map<GLuint, int> shaderAnswers, programAnswers;  // "not yet" answers still to give
  std::set<GLuint> pendingShaders, pendingPrograms;     // made here, not yet reported complete
  // Lets a finished program mark its shaders as finished too.
  std::map<GLuint, std::vector<GLuint>> attached;
  int waits = 0, completionQueries = 0, programsMade = 0, drawsInFrames = 0;
  bool installed = false;
  // Live programs only, whereas draws outlives glDeleteProgram so a test can still read it
  // afterwards.
  std::set<GLuint> madeHere;
  std::map<GLuint, ProgramDraws> draws;
  std::vector<std::string> what;
  // A use before completion: a wait in a frame; outside, where the plug-in
  // rightly waits (GL initialisation builds its required programs at once),
  // the object is complete from then on.
  void Wait(std::set<GLuint>& pending, const char* call, GLuint name) {
    // While counting, the name stays pending, so each further use adds another wait: binding a
    // pending program and then drawing with it makes 2.
    if (!countWaits) {
      pending.erase(name);
      return;
    }
    ++waits;
    // The count goes on, but only the first ten are kept as text.
    if (what.size() < 10) what.push_back(std::string(call) + " " + std::to_string(name));
  }
};
Books g_books;

// The driver's own entry points, filled by the constructor. The wrappers forward to them.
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
PFNGLGETUNIFORMLOCATIONPROC g_getUniformLocation;
PFNGLGETACTIVEUNIFORMPROC g_getActiveUniform;
PFNGLGETUNIFORMIVPROC g_getUniformiv;

GLuint GLAPIENTRY CreateShader(GLenum type) {
  const GLuint s = g_createShader(type);
  // With notYet at 2, the first two completion queries answer false and the third reaches the
  // driver.
  g_books.shaderAnswers[s] = g_books.notYet;
  g_books.pendingShaders.insert(s);
  return s;
}
GLuint GLAPIENTRY CreateProgram() {
  const GLuint p = g_createProgram();
  ++g_books.programsMade;
  g_books.madeHere.insert(p);
  // GL may hand out the name of a deleted program again, so what its former holder left behind is
  // dropped.
  g_books.draws.erase(p);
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
// The draw records stay, and CreateProgram clears them if the name comes back.
void GLAPIENTRY DeleteProgram(GLuint p) {
  g_books.programAnswers.erase(p);
  g_books.pendingPrograms.erase(p);
  g_books.attached.erase(p);
  g_books.madeHere.erase(p);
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
    // Shaders made before installation have no entry and get the driver's answer straight away.
    if (it != g_books.shaderAnswers.end() && it->second > 0) {
      --it->second;
      *v = GL_FALSE;
      return;
    }
    g_getShaderiv(s, pname, v);
    // A false from the real driver leaves the shader pending, so the artificial delay only adds to
    // the real one.
    if (*v == GL_TRUE) g_books.pendingShaders.erase(s);
    return;
  }
  // Any other query, such as the compile status, needs the finished result and counts as a use
  // before completion.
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
      // Without this, reading a shader's status after its program completed would count as a wait
      // if nobody had asked about that shader itself.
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
  // Program 0 only unbinds and needs nothing finished.
  if (p && g_books.pendingPrograms.count(p)) g_books.Wait(g_books.pendingPrograms, "glUseProgram", p);
  g_useProgram(p);
}
GLint GLAPIENTRY GetUniformLocation(GLuint p, const GLchar* name) {
  if (g_books.pendingPrograms.count(p)) g_books.Wait(g_books.pendingPrograms, "glGetUniformLocation", p);
  return g_getUniformLocation(p, name);
}
void GLAPIENTRY GetActiveUniform(GLuint p, GLuint i, GLsizei n, GLsizei* len, GLint* size, GLenum* type,
                                 GLchar* name) {
  if (g_books.pendingPrograms.count(p)) g_books.Wait(g_books.pendingPrograms, "glGetActiveUniform", p);
  g_getActiveUniform(p, i, n, len, size, type, name);
}
void GLAPIENTRY GetUniformiv(GLuint p, GLint location, GLint* v) {
  if (g_books.pendingPrograms.count(p)) g_books.Wait(g_books.pendingPrograms, "glGetUniformiv", p);
  g_getUniformiv(p, location, v);
}

// The state of the draw about to be made with program p, asked of the driver
// directly (none of these questions goes through the books).
DrawState StateOfDraw(GLuint p) {
  // For the default framebuffer the format and size stay 0, which WarmUp takes as a real draw.
  DrawState d;
  GLint fbo = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
  glGetIntegerv(GL_SAMPLES, &d.samples);
  if (fbo) {
    GLint type = GL_NONE, name = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    GLint format = 0;
    if (type == GL_TEXTURE) {
      // Queried by name, without binding, so the draw's own texture bindings stay untouched.
      glGetTextureLevelParameteriv(static_cast<GLuint>(name), 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
      glGetTextureLevelParameteriv(static_cast<GLuint>(name), 0, GL_TEXTURE_WIDTH, &d.destinationWidth);
      glGetTextureLevelParameteriv(static_cast<GLuint>(name), 0, GL_TEXTURE_HEIGHT, &d.destinationHeight);
    } else if (type == GL_RENDERBUFFER) {
      glGetNamedRenderbufferParameteriv(static_cast<GLuint>(name), GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
      glGetNamedRenderbufferParameteriv(static_cast<GLuint>(name), GL_RENDERBUFFER_WIDTH, &d.destinationWidth);
      glGetNamedRenderbufferParameteriv(static_cast<GLuint>(name), GL_RENDERBUFFER_HEIGHT, &d.destinationHeight);
    }
    d.destinationFormat = static_cast<uint32_t>(format);
  }
  // The loop below switches units to look at them, so the plug-in's active unit is remembered and
  // put back at the end.
  GLint active = GL_TEXTURE0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  GLint count = 0;
  // Asked through the saved pointers, because the wrappers would book a wait for a program still
  // pending.
  g_getProgramiv(p, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    GLchar name[256];
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    g_getActiveUniform(p, static_cast<GLuint>(i), sizeof name, &length, &size, &type, name);
    if (type != GL_SAMPLER_2D) continue;
    DrawState::Unit u;
    u.sampler.assign(name, static_cast<size_t>(length));
    // A sampler uniform's value is the number of the texture unit it reads.
    g_getUniformiv(p, g_getUniformLocation(p, name), &u.unit);
    // GL_TEXTURE_BINDING_2D reports on the active unit only, so the sampler's unit has to be
    // selected first.
    __glewActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u.unit));
    GLint texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    GLint format = 0, width = 0, height = 0;
    if (texture) {
      glGetTextureLevelParameteriv(static_cast<GLuint>(texture), 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
      glGetTextureLevelParameteriv(static_cast<GLuint>(texture), 0, GL_TEXTURE_WIDTH, &width);
      glGetTextureLevelParameteriv(static_cast<GLuint>(texture), 0, GL_TEXTURE_HEIGHT, &height);
    }
    u.format = static_cast<uint32_t>(format);
    // Clearing the lowest set bit leaves 0 only for a power of two: 256 & 255 is 0, 480 & 479 is
    // 448. The first test keeps out 0, the width when no texture is bound.
    u.powerOfTwoWidth = width > 0 && (width & (width - 1)) == 0;
    u.powerOfTwoHeight = height > 0 && (height & (height - 1)) == 0;
    d.units.push_back(u);
  }
  __glewActiveTexture(static_cast<GLenum>(active));
  return d;
}

}  // namespace

// Every draw of the process comes here (the plug-in's calls bind to this
// definition, which the executable exports); a program made while the driver
// is installed is looked at, drawing with one not yet complete is a wait.
extern "C" __attribute__((visibility("default"))) void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  using DrawArrays = void(GLAPIENTRY*)(GLenum, GLint, GLsizei);
  // RTLD_NEXT finds the next definition after this one, the GL library's. Looking the name up the
  // ordinary way could return this function and recurse.
  static const auto real = reinterpret_cast<DrawArrays>(dlsym(RTLD_NEXT, "glDrawArrays"));
  if (g_books.installed) {
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    const auto p = static_cast<GLuint>(current);
    // Programs made before installation, or outside the wrappers, are drawn without being
    // recorded.
    if (p && g_books.madeHere.count(p)) {
      if (g_books.pendingPrograms.count(p)) g_books.Wait(g_books.pendingPrograms, "glDrawArrays", p);
      if (g_books.countWaits) ++g_books.drawsInFrames;
      ProgramDraws& pd = g_books.draws[p];
      pd.program = p;
      ++pd.draws;
      // Read before the real draw. With destinations of 4x4, 4x4, 640x360 and 640x360, the first
      // list takes three entries and then stops growing.
      const DrawState state = StateOfDraw(p);
      // The warm-ups, then the first real draw.
      if (pd.first.empty() || pd.first.back().WarmUp()) pd.first.push_back(state);
      // SameKey ignores the size, so WarmUp is compared separately: a 4x4 and a 640x360 draw that
      // otherwise match are both kept, while a later 320x180 one is not.
      bool seen = false;
      for (const DrawState& k : pd.newKeys) seen = seen || (k.SameKey(state) && k.WarmUp() == state.WarmUp());
      if (!seen) pd.newKeys.push_back(state);
    }
  }
  real(mode, first, count);
}

namespace {

}  // namespace

void LoadPluginEntryPoints(const zhost::PluginLibrary& lib) {
  // A failed instantiation returns null, and then there is nothing to drop.
  if (FFInstanceID first = lib.Instantiate(16, 16)) lib.Deinstantiate(first);
}

SlowDriver::SlowDriver(int notYetAnswers) {
  // Reset before any wrapper goes in, so results of an earlier SlowDriver are gone from here on.
  g_books = Books();
  g_books.notYet = notYetAnswers;
  // Each exchange saves the driver's pointer and installs the wrapper. Doing this twice without
  // restoring would save a wrapper as the real function, which would then call itself.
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
  g_getUniformLocation = std::exchange(__glewGetUniformLocation, &GetUniformLocation);
  g_getActiveUniform = std::exchange(__glewGetActiveUniform, &GetActiveUniform);
  g_getUniformiv = std::exchange(__glewGetUniformiv, &GetUniformiv);
  g_books.installed = true;
}

// Restores each pointer the constructor swapped, so the two lists have to stay in step.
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
  __glewGetUniformLocation = g_getUniformLocation;
  __glewGetActiveUniform = g_getActiveUniform;
  __glewGetUniformiv = g_getUniformiv;
  // glDrawArrays cannot be taken out, so this flag turns it into a plain pass-through.
  g_books.installed = false;
}

// Changes neither the counts nor the pending marks: an object still pending when this is turned on
// causes a wait at its next use.
void SlowDriver::CountWaits(bool on) { g_books.countWaits = on; }
int SlowDriver::waits() const { return g_books.waits; }
int SlowDriver::completionQueries() const { return g_books.completionQueries; }
int SlowDriver::programsMade() const { return g_books.programsMade; }

// Empty when no wait was counted.
std::string SlowDriver::Describe() const {
  std::string s;
  for (const std::string& w : g_books.what) s += w + "; ";
  return s;
}

// Copies in order of program name, not of creation, since the map is sorted by name.
std::vector<ProgramDraws> SlowDriver::DrawnPrograms() const {
  std::vector<ProgramDraws> out;
  for (const auto& [p, d] : g_books.draws) out.push_back(d);
  return out;
}

int SlowDriver::drawsInFrames() const { return g_books.drawsInFrames; }

// Formats print as decimal GL enums: an RGBA16F target of 640 x 360 with no multisampling starts
// "into 34842 640x360 samples 0:".
std::string DrawState::Describe() const {
  std::string s = "into " + std::to_string(destinationFormat) + " " + std::to_string(destinationWidth) + "x" +
                  std::to_string(destinationHeight) + " samples " + std::to_string(samples) + ":";
  for (const Unit& u : units) {
    s += " " + u.sampler + "@" + std::to_string(u.unit) + "=" + std::to_string(u.format);
    // A 256 x 256 texture gets "(pot)", a 256 x 100 one "(half-pot)", and one with neither side a
    // power of two gets nothing.
    if (u.powerOfTwoWidth || u.powerOfTwoHeight) s += u.powerOfTwoWidth && u.powerOfTwoHeight ? "(pot)" : "(half-pot)";
  }
  return s;
}

}  // namespace ztest
