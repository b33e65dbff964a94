#include "framework/FXBase.h"
#include "pipeline/WarmUpShapes.h"

#include <GL/glew.h>

#include <algorithm>
#include <string>
#include <utility>

#include "debris/DebrisMaterials.h"
#include "ffgl/KitShaders.h"
#include "framework/FrameworkParams.h"
#include "framework/shaders/AuxiliaryVertex.h"
#include "pipeline/InputTexture.h"

FXBase::FXBase() {
  SetMinInputs(1);
  SetMaxInputs(1);
}

FXBase::~FXBase() = default;

float FXBase::ParamValue(const char* name, float fallback) const {
  auto p = FindParam(name);
  return p ? p->GetValue() : fallback;
}

void FXBase::SendKitUniforms(const ffglex::GlProgram& program) const {
  SendDefaultUniforms(program);
  SendParams(program);
}

zyk::SamplerSwitches FXBase::Switches() const {
  zyk::SamplerSwitches s;
  s.motionEnabled = motionEnabled;
  s.genericInertia = genericInertia;
  s.motionReveal = motionReveal;
  s.echoes = memory_.historyFrames > 0;
  s.state = memory_.stateEnabled;
  s.pre = memory_.preEnabled;
  return s;
}

zyk::MainPassSwitches FXBase::MainSwitches() const {
  zyk::MainPassSwitches s;
  s.samplers = Switches();
  s.brand = brandEnabled;
  s.studio3D = offerStudio3D;
  s.volumeGate = !volumeGate_.empty();
  return s;
}

const ffglex::GlProgram* FXBase::MainProgramCopy(uint32_t skips) { return mainVariants_.Get(skips); }

void FXBase::AddFrameworkParameters(bool studio3D, int kind) {
  for (const zyk::FrameworkParam& row : zyk::kFrameworkParams) {
    const bool wanted = row.added == zyk::ParamAdded::kAlways ||
                        (row.added == zyk::ParamAdded::kWithMotion && motionReveal) ||
                        (row.added == zyk::ParamAdded::kWithStudio3D && studio3D);
    if (wanted) AddParam(zyk::MakeFrameworkParam(row, kind), row.group);
  }
  motionEnabled = motionReveal;
}

void FXBase::SetupEffect(const std::string& fragmentText, bool studio3D, int material, int kind) {
  // Parameter half.
  autoMaterial = std::clamp(material, 0, zyk::kDebrisMaterialCount - 1);
  motionReveal = !FindParam("Motion_Sens");
  genericInertia = fragmentText.find("bodyVel") == std::string::npos &&
                   fragmentText.find("inertia") == std::string::npos;
  offerStudio3D = studio3D;
  AddFrameworkParameters(studio3D, kind);
  for (const auto& p : Params()) {
    std::string shown = p->GetName();
    std::replace(shown.begin(), shown.end(), '_', ' ');
    p->SetDisplayName(shown);
  }

  // Text half.
  zyk::ShaderSwitches switches;
  switches.genericInertia = genericInertia;
  switches.make3D = studio3D;
  switches.motionReveal = motionReveal;
  switches.brand = brandEnabled;
  SetFragmentShader(zyk::AssembleMainFragment(fragmentText, switches));
  if (memory_.preEnabled) preFragmentText = zyk::AssemblePreFragment(fragmentText);
  if (memory_.stateEnabled) stateFragmentText = zyk::AssembleStateFragment(fragmentText);
  setupDone_ = true;
}

// Too late after the setup: the program texts are built, so the switch would
// only make GL initialisation fail.
void FXBase::EnableState(float scale, int iterations) {
  if (!setupDone_) memory_.EnableState(scale, iterations);
}

void FXBase::EnablePre(float scale, double pixelBudget, int fixedWidth, int fixedHeight) {
  if (!setupDone_) memory_.EnablePre(scale, pixelBudget, fixedWidth, fixedHeight);
}

void FXBase::EnableHistory(int frames, float scale, float interval) {
  memory_.EnableHistory(frames, scale, interval);
}

FFResult FXBase::Initialise() {
  builder_.Initialise();
  // The kit linked the main program; its samplers take their units now, once.
  if (!ffglex::FixSamplerUnits(MainProgram(), zyk::MainSlots())) return FF_FAIL;
  canAskTextureTarget_ = zyk::ContextCanAskTextureTarget();
  // Auxiliary programs in their fixed order; the first failure fails the
  // instantiation (the kit then releases whatever was made).
  auto step = [this](const char* name, bool compiled) {
    return compiled && !BrokenForTesting(name);
  };
  if (!step("mask build", mask_.InitialiseBuild())) return FF_FAIL;
  if (!step("field blur", mask_.InitialiseBlur())) return FF_FAIL;
  if (motionEnabled && !step("motion", motion_.Initialise())) return FF_FAIL;
  if (memory_.stateEnabled && !state_.Initialise(BuildKitFragment(stateFragmentText))) return FF_FAIL;
  if (memory_.preEnabled && !pre_.Initialise(BuildKitFragment(preFragmentText))) return FF_FAIL;
  if (memory_.historyFrames > 0 && !step("history copy", history_.Initialise())) return FF_FAIL;
  if (!step("physics", physics_.Initialise())) return FF_FAIL;
  if (!step("input smoothing", inputSmoothing_.Initialise())) return FF_FAIL;
  if (!step("field smoothing", mask_.InitialiseSmoothing())) return FF_FAIL;
  if (genericInertia && !step("inertia low-pass", inertia_.Initialise())) return FF_FAIL;
  standIns_.Initialise();
  StartLikelyPrograms();
  return FF_SUCCESS;
}

// The copy for the settings the instance starts with is what its first frame
// needs; started now, it builds in the background while the first frames
// draw with the full program. The blit and the reveal are small and wait for
// one knob each (Render Scale, Motion Mode), so they are built now on every
// driver (instantiation is where hosts expect a pause) and get their first
// draws here with the rest. Other copies and the debris programs start when a
// frame asks for them, one start or first draw a frame: a driver that compiles
// in the caller's thread (the software renderer) would otherwise spend seconds
// of GL initialisation on programs a show may never use.
void FXBase::StartLikelyPrograms() {
  if (variantsEnabled_)
    mainVariants_.Initialise(BuildKitFragment(FragmentText()), ffglqs::kKitVertexShader, Switches());
  // In the order of their first draws: the reveal's history starts with its
  // programs, the others only change the cost of a frame.
  if (motionReveal) reveal_.StartProgram();
  if (variantsEnabled_) mainVariants_.Start(zyk::MainProgramSkips(ReadFrameParams(), MainSwitches()));
  scaled_.StartProgram();
  builder_.FirstDrawsAtInitialisation(Quad());
  WarmInitialisationPrograms();
}

// Every program made at GL initialisation draws once here, the full main
// program (every copy's fallback) first: drivers that make machine code at a
// program's first draw do it now, not in the frame a knob first reaches it.
void FXBase::WarmInitialisationPrograms() {
  ffglex::ProgramBuilder::WarmNow(MainProgram(), zyk::MainOutputShape(Switches()), Quad(),
                                  builder_.Host());
  mask_.Warm(Quad());
  if (motionEnabled) motion_.Warm(Quad());
  WarmMemoryPrograms();
  if (memory_.historyFrames > 0) history_.Warm(Quad());
  physics_.Warm(Quad());
  inputSmoothing_.Warm(Quad(), builder_.Host());
  if (genericInertia) inertia_.Warm(Quad());
}

// The first frame is the first sight of the host's framebuffer and input:
// the programs that draw into the one or read the other draw once more in
// their formats, so that no knob frame finishes their machine code.
void FXBase::WarmForTheHost(const zyk::FrameContext& ctx) {
  if (builder_.HostFramebufferLearned() || !builder_.LearnHostFramebuffer(ctx.hostInput, ctx.inputAllocWidth, ctx.inputAllocHeight)) return;
  ffglex::ProgramBuilder::WarmNow(MainProgram(), zyk::MainOutputShape(Switches()), Quad(),
                                  builder_.Host());
  builder_.WarmHostTargetsAgain(Quad());
  inputSmoothing_.Warm(Quad(), builder_.Host());
  WarmMemoryPrograms();
}

void FXBase::WarmMemoryPrograms() {
  if (memory_.stateEnabled) state_.Warm(Quad(), Switches(), builder_.Host());
  if (memory_.preEnabled) pre_.Warm(Quad(), memory_, Switches(), builder_.Host());
}

bool FXBase::BrokenForTesting(const char* program) const {
  if (brokenProgramForTesting_ != program) return false;
  // Fails the way a driver would: a compile error on standard output.
  ffglex::GlProgram broken;
  broken.Compile(zyk::kAuxiliaryVS, "#version 410 core\nvoid main() { broken }\n");
  return true;
}

void FXBase::Release() {
  // The next GL initialisation and its first frames make everything again.
  std::apply([](auto&... holder) { (holder.Release(), ...); }, GlHolders());
  interval_.Reset();
  grid_.Reset();
}
