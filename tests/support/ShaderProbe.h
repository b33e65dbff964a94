// Runs fragment text written against the framework prelude on the GL driver and
// reads the results back: the probe text is assembled into a main program as an
// effect would be, drawn into an N x 1 float target, pixel i evaluating case i.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "framework/ShaderAssembly.h"

namespace zprobe {

using Rgba = std::array<float, 4>;

// RGBA float texels, row 0 at the bottom; sampled with nearest filtering so
// probes read exact texel values.
struct Texture {
  int width = 1;
  int height = 1;
  std::vector<float> rgba;

  static Texture Solid(const Rgba& c);
  static Texture FromTexels(int width, int height, const std::vector<Rgba>& texels);
  // Texel (x, y) holds (x, y, 0, 1), so a read tells which texel it hit.
  static Texture Indexed(int width, int height);
};

// Uniform values and textures for one draw. Samplers go to the framework's
// units; names a program does not use are ignored.
struct ProbeSetup {
  std::map<std::string, float> floats;
  std::map<std::string, std::array<float, 2>> vec2s;
  std::map<std::string, Texture> textures;
  zyk::ShaderSwitches switches;  // all off unless a test turns them on
  // Studio_3D, Motion_Mode and Motion exist only for effects that registered
  // them; off, a program may compile only if nothing reads them.
  bool declareWrapperParameters = true;
  // Declarations added after the harness's parameter uniforms (for example an
  // effect's own parameters).
  std::string extraDeclarations;
};

// Picture 4 x 4 with distinct opaque texels, flat mask field, indexed state and
// pre textures (4 x 2), four echo frames of distinct colours, zero physics,
// parameters at their neutral values, maxUV 1, resolution 640 x 360.
ProbeSetup DefaultSetup();

// An effect text whose main writes probeCase(column) to fragColor. A case is a
// vec4 expression, or a block in braces that returns a vec4. Helpers go in
// front of the case function.
std::string CasesProbe(const std::vector<std::string>& cases, const std::string& helpers = "");

class ShaderProbe {
 public:
  // The process-wide probe with its headless context; null (and error set)
  // when no GL 4.1 core context can be made.
  static ShaderProbe* Instance(std::string* error);

  // The complete fragment text the GL compiler sees for a probe.
  static std::string ProgramText(const std::string& probeText, const ProbeSetup& setup);

  // Compiles and links only; the driver's log on failure.
  bool Compiles(const std::string& probeText, const ProbeSetup& setup, std::string* log);

  // Draws width x 1 pixels and returns one RGBA per pixel. False (log set) when
  // the program does not build or the target cannot be made.
  bool Run(const std::string& probeText, int width, const ProbeSetup& setup, std::vector<Rgba>* out,
           std::string* log);

 private:
  ShaderProbe() = default;
};

}  // namespace zprobe
