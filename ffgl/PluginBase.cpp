/*
 * Answers the host's calls with default behaviour that plug-ins may override. Parameter calls look
 * the index up through GetParam and turn an unknown one into a failure, zero, empty text or null.
 * The remaining setters keep the latest host values in members for derived classes.
 */
#include "ffgl/PluginBase.h"

std::shared_ptr<ffglqs::Param> CFFGLPluginManager::FindParam(const std::string& name) const {
  for (const auto& p : params_)
    if (p && p->GetName() == name) return p;
  return nullptr;
}

CFFGLPlugin::CFFGLPlugin() = default;

std::string CFFGLPlugin::GetParameterDisplay(FFUInt32 index) {
  ffglqs::Param* p = GetParam(index);
  return p ? p->DisplayText() : std::string();
}

// Asks the virtual GetParameterDisplay, so an override's text reaches the host too. The temporary
// string is copied before it dies.
const char* CFFGLPlugin::GetParameterDisplayForHost(FFUInt32 index) {
  ffglqs::Param* p = GetParam(index);
  return p ? p->StoreHostDisplay(GetParameterDisplay(index)) : nullptr;
}

FFResult CFFGLPlugin::SetFloatParameter(FFUInt32 index, float value) {
  ffglqs::Param* p = GetParam(index);
  // Text parameters refuse numbers here, just as SetTextParameter refuses the other kinds.
  if (!p || p->IsText()) return FF_FAIL;
  p->SetValue(value);
  return FF_SUCCESS;
}

FFResult CFFGLPlugin::SetTextParameter(FFUInt32 index, const char* text) {
  ffglqs::Param* p = GetParam(index);
  if (!p || !p->IsText()) return FF_FAIL;
  p->SetText(text);
  return FF_SUCCESS;
}

float CFFGLPlugin::GetFloatParameter(FFUInt32 index) {
  ffglqs::Param* p = GetParam(index);
  return p ? p->GetValue() : 0.0f;
}

const char* CFFGLPlugin::GetTextParameter(FFUInt32 index) {
  ffglqs::Param* p = GetParam(index);
  if (!p || !p->IsText()) return nullptr;
  // Points into the parameter's own string, so a later text change can invalidate it.
  return p->GetText().c_str();
}

FFResult CFFGLPlugin::SetTime(double seconds) {
  hostTime_ = seconds;
  return FF_SUCCESS;
}

FFResult CFFGLPlugin::SetBeatInfo(float bpm, float barPhase) {
  bpm_ = bpm;
  barPhase_ = barPhase;
  return FF_SUCCESS;
}

FFResult CFFGLPlugin::SetHostInfo(const char* name, const char* version) {
  // A std::string cannot be assigned a null pointer, so null becomes empty.
  hostName_ = name ? name : "";
  hostVersion_ = version ? version : "";
  return FF_SUCCESS;
}

FFResult CFFGLPlugin::SetSampleRate(FFUInt32 rate) {
  sampleRate_ = rate;
  return FF_SUCCESS;
}

FFUInt32 CFFGLPlugin::GetInputStatus(FFUInt32 index) {
  return index == 0 ? FF_INPUT_IN_USE : FF_FAIL;
}

FFResult CFFGLPlugin::Resize(const FFGLViewportStruct* viewport) {
  if (!viewport) return FF_FAIL;
  viewport_ = *viewport;
  return FF_SUCCESS;
}
