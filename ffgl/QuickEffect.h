// The kit's effect layer: parameters as uniforms, the effect clock, the main
// program built from the kit prelude plus the effect's text, and the quad.
#pragma once

#include <string>

#include "ffgl/GlShader.h"
#include "ffgl/PluginBase.h"
#include "ffgl/ScreenQuad.h"
#include "ffgl/EffectClock.h"

namespace ffglqs {

class Plugin : public CFFGLPlugin {
 public:
  Plugin();
  ~Plugin() override = default;

  FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override;
  bool InOwnGlContext() const override;

  // Framework operations reached from the kit.
  virtual FFResult Initialise() { return FF_SUCCESS; }
  virtual void Update() {}
  virtual FFResult Render(ProcessOpenGLStruct* frame) = 0;
  virtual void Release() {}

  const zyk::EffectClock& Clock() const { return clock_; }
  FFResult SetTime(double seconds) override;

  // One uniform declaration per parameter, in parameter order.
  std::string ParameterDeclarations() const;
  // The standard uniforms, then one uniform per parameter, on a bound program.
  void SendDefaultUniforms(const ffglex::GlProgram& program) const;
  void SendParams(const ffglex::GlProgram& program) const;

 protected:
  // Which program ProcessOpenGL makes current before Render.
  virtual const ffglex::GlProgram& MainProgram() const = 0;
  // The context current at GL initialisation: the one every GL object of the instance lives in.
  void RecordGlContext();

 private:
  zyk::EffectClock clock_;
  const void* glContext_ = nullptr;
};

class Effect : public Plugin {
 public:
  Effect();
  ~Effect() override;

  FFResult InitGL(const FFGLViewportStruct* viewport) override;
  FFResult DeInitGL() override;

  // The kit prelude and parameter declarations in front of a framework text.
  std::string BuildKitFragment(const std::string& frameworkText) const;
  const std::string& FragmentText() const { return fragmentText_; }

 protected:
  void SetFragmentShader(std::string text) { fragmentText_ = std::move(text); }
  const ffglex::GlProgram& MainProgram() const override { return shader_; }
  const ffglex::ScreenQuad& Quad() const { return quad_; }

 private:
  std::string fragmentText_;
  ffglex::GlProgram shader_;
  ffglex::ScreenQuad quad_;
};

}  // namespace ffglqs
