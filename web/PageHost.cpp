// The page's host: a WebGL 2 context on the page's canvas, one instance of the
// plug-in reached only through plugMain (as any FFGL host reaches it), and the
// input picture of every frame: the built-in scene drawn here, or a video
// element (camera or clip) the page's script hands over. The script calls the
// functions below; every one of them returns a result instead of throwing.
#include <GLES3/gl3.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ffgl/FFGLTypes.h"
#include "host/BarPhase.h"
#include "host/PluginHost.h"
#include "tools/render/Args.h"
#include "tools/render/Image.h"
#include "tools/render/Scene.h"

extern "C" {
FFMixed FF_CALL plugMain(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID);
void FF_CALL SetLogCallback(PFNLog callback);
}

namespace {

// Start-up results the page turns into its one-line messages.
enum StartResult : int {
  kStarted = 0,
  kNoWebGl2 = 1,
  kNoFloatTargets = 2,
  kNoFloatFiltering = 3,
  kNoInstance = 4,
};

// The tempo the page starts at: the offline renderer's default. The field
// takes what the renderer's --bpm takes.
constexpr double kStartBpm = 120, kMaxBpm = 999;

struct Page {
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  std::unique_ptr<zhost::PluginLibrary> lib;
  std::vector<zhost::ParamInfo> params;
  FFInstanceID instance = nullptr;
  GLuint input = 0;
  int inputWidth = 0, inputHeight = 0;
  int width = 0, height = 0;  // the canvas's drawing buffer: the host's viewport
  zrender::Image scene;
  std::vector<uint8_t> readBack;
  std::string text;  // the last text handed to the script
  // The page's transport: a tempo change keeps the bar phase where it was.
  zhost::TempoTrack tempo{kStartBpm};
};

Page g;

void SizeInput(int w, int h) {
  if (g.input && w == g.inputWidth && h == g.inputHeight) return;
  if (!g.input) glGenTextures(1, &g.input);
  glBindTexture(GL_TEXTURE_2D, g.input);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  g.inputWidth = w;
  g.inputHeight = h;
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonNumber(float v) {
  if (!std::isfinite(v)) return "0";
  std::ostringstream o;
  o.precision(9);
  o << v;
  return o.str();
}

}  // namespace

extern "C" {

// Makes the context on #canvas at the given drawing-buffer size and an instance.
EMSCRIPTEN_KEEPALIVE int zw_start(int width, int height) {
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 2;
  attrs.minorVersion = 0;
  attrs.alpha = EM_TRUE;  // the effect's output is premultiplied, as the canvas composites it
  attrs.premultipliedAlpha = EM_TRUE;
  attrs.depth = EM_FALSE;
  attrs.stencil = EM_FALSE;
  attrs.antialias = EM_FALSE;
  attrs.preserveDrawingBuffer = EM_FALSE;
  g.context = emscripten_webgl_create_context("#canvas", &attrs);
  if (g.context <= 0) return kNoWebGl2;
  emscripten_webgl_make_context_current(g.context);
  // The analysis fields and the debris state are float render targets, and
  // the passes filter them linearly.
  if (!emscripten_webgl_enable_extension(g.context, "EXT_color_buffer_float")) return kNoFloatTargets;
  if (!emscripten_webgl_enable_extension(g.context, "OES_texture_float_linear")) return kNoFloatFiltering;
  // Optional: programs may compile in the background where the browser offers it.
  emscripten_webgl_enable_extension(g.context, "KHR_parallel_shader_compile");

  g.lib = zhost::PluginLibrary::Linked(plugMain, SetLogCallback);
  g.width = width;
  g.height = height;
  g.instance = g.lib->Instantiate(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  if (!g.instance) return kNoInstance;
  // Display names are an instance's answer.
  g.params = g.lib->DescribeParameters(g.instance);
  return kStarted;
}

// The plug-in's parameter list as the panel needs it, with the current values.
EMSCRIPTEN_KEEPALIVE const char* zw_params() {
  std::string j = "[";
  for (size_t i = 0; i < g.params.size(); ++i) {
    const zhost::ParamInfo& p = g.params[i];
    if (i) j += ",";
    j += "{\"index\":" + std::to_string(p.index) + ",\"name\":" + JsonString(p.name) +
         ",\"displayName\":" + JsonString(p.displayName.empty() ? p.name : p.displayName) +
         ",\"type\":" + std::to_string(p.type) + ",\"default\":" + JsonNumber(p.defaultValue) +
         ",\"min\":" + JsonNumber(p.min) + ",\"max\":" + JsonNumber(p.max) +
         ",\"value\":" + JsonNumber(g.instance ? g.lib->GetFloat(g.instance, p.index) : p.defaultValue) +
         ",\"labels\":[";
    for (size_t k = 0; k < p.labels.size(); ++k) j += (k ? "," : "") + JsonString(p.labels[k]);
    j += "]}";
  }
  g.text = j + "]";
  return g.text.c_str();
}

// "Name=Value,Name=Value", each read as zyki-render's --set reads it (names,
// display names or indices; switch words; option labels). Every item that
// resolves is sent; the text is empty when all were, else what was not.
EMSCRIPTEN_KEEPALIVE const char* zw_apply(const char* list) {
  g.text.clear();
  if (!g.instance || !list) return g.text.c_str();
  std::vector<std::string> problems;
  std::stringstream all(list);
  std::string item;
  while (std::getline(all, item, ',')) {
    if (item.empty()) continue;
    const size_t eq = item.find('=');
    if (eq == std::string::npos) {
      problems.push_back("\"" + item + "\" is not Name=Value");
      continue;
    }
    std::vector<zrender::ResolvedSetting> resolved;
    std::string error;
    if (!zrender::ResolveSettings(g.params, {{item.substr(0, eq), item.substr(eq + 1)}}, &resolved, &error)) {
      // The renderer's wording names its own switches; the page has none.
      for (const char* cut : {"--set ", " (see --list-params)"}) {
        const size_t at = error.find(cut);
        if (at != std::string::npos) error.erase(at, std::string(cut).size());
      }
      problems.push_back(error);
      continue;
    }
    for (const zrender::ResolvedSetting& s : resolved) {
      const FFResult r = s.isText ? g.lib->SetText(g.instance, s.index, s.text.c_str())
                                  : g.lib->SetFloat(g.instance, s.index, s.value);
      if (r != FF_SUCCESS) problems.push_back("the plug-in refused " + s.description);
    }
  }
  for (size_t i = 0; i < problems.size(); ++i) g.text += (i ? "; " : "") + problems[i];
  return g.text.c_str();
}

// One parameter as a host sends it (options: the element's value, its index).
EMSCRIPTEN_KEEPALIVE int zw_set(int index, float value) {
  if (!g.instance || index < 0) return 0;
  return g.lib->SetFloat(g.instance, static_cast<uint32_t>(index), value) == FF_SUCCESS;
}

EMSCRIPTEN_KEEPALIVE float zw_get(int index) {
  return g.instance && index >= 0 ? g.lib->GetFloat(g.instance, static_cast<uint32_t>(index)) : 0.0f;
}

// The plug-in's own text for a parameter's value (code 7).
EMSCRIPTEN_KEEPALIVE const char* zw_display(int index) {
  g.text = g.instance && index >= 0 ? g.lib->DisplayText(g.instance, static_cast<uint32_t>(index)) : "";
  return g.text.c_str();
}

// The canvas's drawing buffer changed size: the host's viewport follows.
EMSCRIPTEN_KEEPALIVE int zw_resize(int width, int height) {
  if (!g.instance || width <= 0 || height <= 0) return 0;
  g.width = width;
  g.height = height;
  return g.lib->Resize(g.instance, static_cast<uint32_t>(width), static_cast<uint32_t>(height)) == FF_SUCCESS;
}

// The built-in scene (0 figure, 1 full frame) at the viewport's size becomes the input.
EMSCRIPTEN_KEEPALIVE void zw_scene(int kind, double seconds) {
  if (!g.instance) return;
  g.scene = zrender::RenderScene(kind == 1 ? zrender::SceneKind::kFullFrame : zrender::SceneKind::kFigure, g.width,
                                 g.height, seconds);
  zrender::FlipRows(&g.scene);  // GL rows run bottom-up
  SizeInput(g.width, g.height);
  glBindTexture(GL_TEXTURE_2D, g.input);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, g.width, g.height, GL_RGBA, GL_UNSIGNED_BYTE, g.scene.rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
}

// The page's video element (Module.zwVideo) at its own size becomes the input;
// false when it has no picture yet.
EMSCRIPTEN_KEEPALIVE int zw_video(int width, int height) {
  if (!g.instance || width <= 0 || height <= 0) return 0;
  SizeInput(width, height);
  // clang-format off
  return EM_ASM_INT({
    const video = Module.zwVideo;
    if (!video) return 0;
    GLctx.bindTexture(GLctx.TEXTURE_2D, GL.textures[$0]);
    GLctx.pixelStorei(GLctx.UNPACK_FLIP_Y_WEBGL, true);
    GLctx.pixelStorei(GLctx.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true);
    let ok = 1;
    try {
      GLctx.texSubImage2D(GLctx.TEXTURE_2D, 0, 0, 0, GLctx.RGBA, GLctx.UNSIGNED_BYTE, video);
    } catch (e) {
      ok = 0;
    }
    GLctx.pixelStorei(GLctx.UNPACK_FLIP_Y_WEBGL, false);
    GLctx.pixelStorei(GLctx.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    GLctx.bindTexture(GLctx.TEXTURE_2D, null);
    return ok;
  }, g.input);
  // clang-format on
}

// One host frame into the canvas at the host time; the plug-in's milliseconds
// (until its drawing is done), or -1 when it failed the frame.
EMSCRIPTEN_KEEPALIVE double zw_frame(double hostSeconds) {
  if (!g.instance || !g.input) return -1;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, g.width, g.height);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  g.lib->SetTime(g.instance, hostSeconds);
  g.lib->SetBeat(g.instance, static_cast<float>(g.tempo.Bpm()), static_cast<float>(g.tempo.Phase(hostSeconds)));
  const double start = emscripten_get_now();
  const FFResult r = g.lib->Process(g.instance, g.input, static_cast<uint32_t>(g.inputWidth),
                                    static_cast<uint32_t>(g.inputHeight), static_cast<uint32_t>(g.inputWidth),
                                    static_cast<uint32_t>(g.inputHeight), 0);
  // A one-pixel read waits for the drawing, so the figure is the frame's cost.
  uint8_t pixel[4];
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  const double ms = emscripten_get_now() - start;
  return r == FF_SUCCESS ? ms : -1;
}

// A new tempo from the host time on, with a beat there when onBeat is set (a
// tap); a tempo not above 0 and up to 999 is refused. The tempo in use afterwards.
EMSCRIPTEN_KEEPALIVE double zw_tempo(double hostSeconds, double bpm, int onBeat) {
  if (!std::isfinite(hostSeconds)) return g.tempo.Bpm();
  if (std::isfinite(bpm) && bpm > 0 && bpm <= kMaxBpm) g.tempo.SetBpm(hostSeconds, bpm);
  if (onBeat) g.tempo.PutBeatAt(hostSeconds);
  return g.tempo.Bpm();
}

// The bar phase the page's transport sends at a host time: what the beat light shows.
EMSCRIPTEN_KEEPALIVE double zw_bar_phase(double hostSeconds) {
  return std::isfinite(hostSeconds) ? g.tempo.Phase(hostSeconds) : 0.0;
}

EMSCRIPTEN_KEEPALIVE int zw_gl_error() { return static_cast<int>(glGetError()); }

// The canvas's pixels as drawn: premultiplied RGBA8, rows bottom-up.
EMSCRIPTEN_KEEPALIVE const uint8_t* zw_read() {
  g.readBack.assign(static_cast<size_t>(g.width) * g.height * 4, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, g.width, g.height, GL_RGBA, GL_UNSIGNED_BYTE, g.readBack.data());
  return g.readBack.data();
}

// Live GL objects of the page (the plug-in's and the host's), from Emscripten's tables.
EMSCRIPTEN_KEEPALIVE int zw_gl_objects() {
  // clang-format off
  return EM_ASM_INT({
    const live = (table) => table ? table.filter((o) => o).length : 0;
    return live(GL.textures) + live(GL.framebuffers) + live(GL.renderbuffers) + live(GL.buffers) +
           live(GL.programs) + live(GL.shaders) + live(GL.vaos) + live(GL.queries);
  });
  // clang-format on
}

}  // extern "C"
