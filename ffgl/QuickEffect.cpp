/*
 * Carries one effect from GL initialisation through its frames to teardown. InitGL compiles the
 * main program, makes the quad and ends in the subclass's Initialise; each ProcessOpenGL steps the
 * clock, sends the uniforms and calls Update, then Render. The parameter list feeds both ends of
 * the shader link: ParameterDeclarations writes the uniforms into the fragment text and SendParams
 * sets them under the same names, so their type cases must stay in step. The fragment text has to
 * be set before InitGL.
 */
#include "ffgl/QuickEffect.h"

#include <GL/glew.h>

#include "ffgl/DrawPath.h"
#include "ffgl/HostStateGuard.h"
#include "ffgl/KitShaders.h"
#include "platform/CurrentGlContext.h"

namespace ffglqs {

Plugin::Plugin() { clock_.startNs = zyk::WallClockNs(); }

FFResult Plugin::SetTime(double seconds) {
  clock_.hostTime = seconds;
  return CFFGLPlugin::SetTime(seconds);
}

std::string Plugin::ParameterDeclarations() const {
  std::string out;
  for (const auto& p : Params()) {
    switch (p->GetType()) {
      case FF_TYPE_BOOLEAN:
      case FF_TYPE_EVENT:
        out += "uniform bool " + p->GetName() + ";\n";
        break;
      case FF_TYPE_STANDARD:
      case FF_TYPE_OPTION:
        out += "uniform float " + p->GetName() + ";\n";
        break;
      default:
        break;  // text and buffer parameters have no uniform
    }
  }
  return out;
}

void Plugin::SendDefaultUniforms(const ffglex::GlProgram& program) const {
  program.SetFloat("time", clock_.time);
  program.SetFloat("deltaTime", clock_.deltaTime);
  program.SetInt("frame", clock_.FrameUniform());
  program.SetVec2("resolution", static_cast<float>(viewport_.width), static_cast<float>(viewport_.height));
  program.SetFloat("bpm", bpm_);
  program.SetFloat("phase", barPhase_);
}

void Plugin::SendParams(const ffglex::GlProgram& program) const {
  for (const auto& p : Params()) {
    const char* name = p->GetName().c_str();
    switch (p->GetType()) {
      case FF_TYPE_BOOLEAN:
      case FF_TYPE_EVENT:
        // GLSL bools are set through integers: a value of 0.5 sends 0, 0.51 sends 1.
        program.SetInt(name, p->GetValue() > 0.5f ? 1 : 0);
        break;
      case FF_TYPE_STANDARD:
      case FF_TYPE_OPTION:
        program.SetFloat(name, p->GetValue());
        break;
      default:
        break;
    }
  }
}

void Plugin::RecordGlContext() { glContext_ = zyk::platform::CurrentGlContext(); }

bool Plugin::InOwnGlContext() const {
  // Without the null test, an instance that recorded no context would match a thread that has none
  // current.
  return glContext_ != nullptr && zyk::platform::CurrentGlContext() == glContext_;
}

FFResult Plugin::ProcessOpenGL(ProcessOpenGLStruct* frame) {
  // In another context (a host with two unshared outputs, say) every name the
  // instance holds means another object: binding, remaking or deleting any of
  // them would touch that context's own. The frame fails and touches nothing.
  if (!InOwnGlContext()) return FF_FAIL;
  clock_.Step(zyk::DeterministicClockEnabled(), zyk::WallClockNs());
  FFResult result = FF_FAIL;
  {
    // Restores the host's bindings on every way out, a throw included.
    ffglex::HostStateGuard hostState;
    const ffglex::GlProgram& program = MainProgram();
    ffglex::UseProgram(program.name());
    SendDefaultUniforms(program);
    // Sent before Update, which runs with the main program current and so can still overwrite any
    // of these values.
    SendParams(program);
    Update();
    result = Render(frame);
  }
  // An event lasts one drawn frame: it is cleared only after Render has used it, even when Render
  // fails. The early return for a foreign context leaves it pending.
  for (const auto& p : Params())
    if (p->GetType() == FF_TYPE_EVENT) p->SetValue(0.0f);
  return result;
}

Effect::Effect() = default;

Effect::~Effect() = default;

std::string Effect::BuildKitFragment(const std::string& frameworkText) const {
  return std::string(kKitFragmentPrelude) + ParameterDeclarations() + frameworkText;
}

FFResult Effect::InitGL(const FFGLViewportStruct* viewport) {
  if (!viewport) return FF_FAIL;
  RecordGlContext();
  // The order matters: the subclass's Initialise runs only once the program and the quad exist.
  if (!shader_.Compile(kKitVertexShader, BuildKitFragment(fragmentText_)) || !quad_.Initialise() ||
      Initialise() != FF_SUCCESS) {
    // This also calls the subclass's Release, which must therefore cope with an Initialise that
    // failed halfway or never ran.
    DeInitGL();
    return FF_FAIL;
  }
  viewport_ = *viewport;
  return FF_SUCCESS;
}

FFResult Effect::DeInitGL() {
  shader_.Release();
  quad_.Release();
  // The program and quad are gone by now, so a subclass's Release cannot draw with them.
  Release();
  return FF_SUCCESS;
}

}  // namespace ffglqs
