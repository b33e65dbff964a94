// Linux: an EGL context on Mesa's surfaceless platform, no window, no surface.
#include <GL/glew.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "host/Fail.h"
#include "host/GlContext.h"

namespace zhost {

namespace {

class EglContext final : public GlContext {
 public:
  EglContext(EGLDisplay d, EGLContext c) : display_(d), context_(c) {}
  ~EglContext() override {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
    // The display stays initialised: other contexts of the process may share it.
  }
  bool MakeCurrent() override {
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
  }
  void ReleaseCurrent() override { eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }

 private:
  EGLDisplay display_;
  EGLContext context_;
};

}  // namespace

namespace {

std::unique_ptr<GlContext> CreateContext(bool es, int major, int minor, std::string* error) {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) {
    Fail(error, "EGL lacks eglGetPlatformDisplayEXT");
    return nullptr;
  }
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint eglMajor = 0, eglMinor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &eglMajor, &eglMinor)) {
    Fail(error, "cannot open the surfaceless EGL display");
    return nullptr;
  }
  if (!eglBindAPI(es ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) {
    Fail(error, es ? "EGL cannot bind the OpenGL ES API" : "EGL cannot bind the OpenGL API");
    return nullptr;
  }
  const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                  es ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1) config = nullptr;
  const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, major, EGL_CONTEXT_MINOR_VERSION, minor,
                                   EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                   EGL_NONE};
  const EGLint esContextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, es ? esContextAttribs : contextAttribs);
  if (context == EGL_NO_CONTEXT) {
    Fail(error, es ? "cannot create an OpenGL ES 3 context through EGL"
                   : "cannot create an OpenGL " + std::to_string(major) + "." + std::to_string(minor) +
                         " core context through EGL");
    return nullptr;
  }
  std::unique_ptr<GlContext> ctx(new EglContext(display, context));
  if (!ctx->MakeCurrent()) {
    Fail(error, "cannot make the EGL context current");
    return nullptr;
  }
  // GLEW looks for a GLX display and reports its absence after it has already
  // loaded every entry point through the GL dispatch; check what we use instead.
  glewExperimental = GL_TRUE;
  GLenum glewResult = glewInit();
  if (glewResult != GLEW_OK && !(glCreateShader && glGenFramebuffers && glGenVertexArrays)) {
    Fail(error, "cannot load the GL entry points");
    return nullptr;
  }
  return ctx;
}

}  // namespace

std::unique_ptr<GlContext> GlContext::Create(std::string* error) { return CreateContext(false, 4, 1, error); }

std::unique_ptr<GlContext> GlContext::CreateEs(std::string* error) { return CreateContext(true, 3, 0, error); }

std::unique_ptr<GlContext> GlContext::CreateCore(int major, int minor, std::string* error) {
  return CreateContext(false, major, minor, error);
}

}  // namespace zhost
