// Windows: a hidden window whose device context carries a WGL 4.1 core context.
// The window is never shown; everything is drawn into framebuffer objects.
#include <GL/glew.h>
#include <GL/wglew.h>
#include <windows.h>

#include "host/GlContext.h"

namespace zhost {

namespace {

const wchar_t kWindowClass[] = L"ZykiHostGlWindow";

class WglContext final : public GlContext {
 public:
  WglContext(HWND window, HDC dc, HGLRC context) : window_(window), dc_(dc), context_(context) {}
  ~WglContext() override {
    if (wglGetCurrentContext() == context_) wglMakeCurrent(nullptr, nullptr);
    if (context_) wglDeleteContext(context_);
    if (dc_) ReleaseDC(window_, dc_);
    if (window_) DestroyWindow(window_);
  }
  bool MakeCurrent() override { return wglMakeCurrent(dc_, context_) == TRUE; }
  void ReleaseCurrent() override { wglMakeCurrent(nullptr, nullptr); }

 private:
  HWND window_;
  HDC dc_;
  HGLRC context_;
};

// Owns the pieces while the context is being built, so every early return cleans up.
struct Partial {
  HWND window = nullptr;
  HDC dc = nullptr;
  HGLRC legacy = nullptr;
  HGLRC core = nullptr;
  ~Partial() {
    if (core || legacy) wglMakeCurrent(nullptr, nullptr);
    if (core) wglDeleteContext(core);
    if (legacy) wglDeleteContext(legacy);
    if (dc) ReleaseDC(window, dc);
    if (window) DestroyWindow(window);
  }
};

std::unique_ptr<GlContext> Fail(std::string* error, const std::string& what) {
  if (error) *error = what;
  return nullptr;
}

bool RegisterWindowClass() {
  static const bool registered = [] {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kWindowClass;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

}  // namespace

std::unique_ptr<GlContext> GlContext::Create(std::string* error) {
  if (!RegisterWindowClass()) return Fail(error, "cannot register the GL window class");
  Partial p;
  // Never shown: no WS_VISIBLE and no ShowWindow.
  p.window = CreateWindowExW(0, kWindowClass, L"zyki host", WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                             0, 0, 64, 64, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!p.window) return Fail(error, "cannot create the hidden GL window");
  p.dc = GetDC(p.window);
  if (!p.dc) return Fail(error, "cannot get the GL window's device context");

  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof(pfd);
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cAlphaBits = 8;
  pfd.cDepthBits = 24;
  pfd.cStencilBits = 8;
  pfd.iLayerType = PFD_MAIN_PLANE;
  const int format = ChoosePixelFormat(p.dc, &pfd);
  if (format == 0 || !SetPixelFormat(p.dc, format, &pfd)) return Fail(error, "no OpenGL pixel format for the window");

  // wglCreateContextAttribsARB is only reachable through a current legacy context.
  p.legacy = wglCreateContext(p.dc);
  if (!p.legacy || !wglMakeCurrent(p.dc, p.legacy)) return Fail(error, "cannot make a legacy WGL context current");
  // Through a generic function pointer type: PROC's signature is a placeholder.
  auto createContextAttribs = reinterpret_cast<PFNWGLCREATECONTEXTATTRIBSARBPROC>(
      reinterpret_cast<void (*)()>(wglGetProcAddress("wglCreateContextAttribsARB")));
  if (!createContextAttribs) return Fail(error, "WGL lacks wglCreateContextAttribsARB");
  const int attribs[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 4, WGL_CONTEXT_MINOR_VERSION_ARB, 1,
                         WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_CORE_PROFILE_BIT_ARB, 0};
  p.core = createContextAttribs(p.dc, nullptr, attribs);
  if (!p.core) return Fail(error, "cannot create an OpenGL 4.1 core context through WGL");
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(p.legacy);
  p.legacy = nullptr;
  if (!wglMakeCurrent(p.dc, p.core)) return Fail(error, "cannot make the WGL core context current");

  glewExperimental = GL_TRUE;
  const GLenum glewResult = glewInit();
  if (glewResult != GLEW_OK) {
    return Fail(error, std::string("glewInit failed: ") + reinterpret_cast<const char*>(glewGetErrorString(glewResult)));
  }
  std::unique_ptr<GlContext> ctx(new WglContext(p.window, p.dc, p.core));
  p.window = nullptr;
  p.dc = nullptr;
  p.core = nullptr;
  return ctx;
}

std::unique_ptr<GlContext> GlContext::CreateEs(std::string* error) {
  return Fail(error, "OpenGL ES contexts are made through EGL only");
}

std::unique_ptr<GlContext> GlContext::CreateCore(int, int, std::string* error) {
  return Fail(error, "contexts of a chosen version are made through EGL only");
}

}  // namespace zhost
