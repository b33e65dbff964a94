// The kit's two base classes: the parameter list (CFFGLPluginManager) and the
// table of host operations every plug-in object answers (CFFGLPlugin).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ffgl/FFGLTypes.h"
#include "ffgl/Params.h"

class CFFGLPluginManager {
 public:
  virtual ~CFFGLPluginManager() = default;

  FFUInt32 GetNumParams() const { return static_cast<FFUInt32>(params_.size()); }
  // Null for an index the list does not hold.
  ffglqs::Param* GetParam(FFUInt32 index) const {
    return index < params_.size() ? params_[index].get() : nullptr;
  }
  const std::vector<std::shared_ptr<ffglqs::Param>>& Params() const { return params_; }
  // First parameter with exactly this name; empty when none.
  std::shared_ptr<ffglqs::Param> FindParam(const std::string& name) const;

  int GetMinInputs() const { return minInputs_; }
  int GetMaxInputs() const { return maxInputs_; }

 protected:
  // Every parameter names its group where it is added, so a new one cannot
  // land in the host's panel outside every fold.
  void AddParam(std::shared_ptr<ffglqs::Param> param, std::string group) {
    param->SetGroup(std::move(group));
    params_.push_back(std::move(param));
  }
  void SetMinInputs(int n) { minInputs_ = n; }
  void SetMaxInputs(int n) { maxInputs_ = n; }

 private:
  std::vector<std::shared_ptr<ffglqs::Param>> params_;
  int minInputs_ = 1, maxInputs_ = 1;
};

class CFFGLPlugin : public CFFGLPluginManager {
 public:
  CFFGLPlugin();
  ~CFFGLPlugin() override = default;

  virtual FFResult InitGL(const FFGLViewportStruct* viewport) = 0;
  virtual FFResult DeInitGL() = 0;
  virtual std::string GetParameterDisplay(FFUInt32 index);
  // The display text in the parameter's own buffer (null for an unknown index).
  const char* GetParameterDisplayForHost(FFUInt32 index);
  virtual FFResult SetFloatParameter(FFUInt32 index, float value);
  virtual FFResult SetTextParameter(FFUInt32 index, const char* text);
  virtual float GetFloatParameter(FFUInt32 index);
  virtual const char* GetTextParameter(FFUInt32 index);
  virtual FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) = 0;
  virtual FFResult SetTime(double seconds);
  virtual FFResult SetBeatInfo(float bpm, float barPhase);
  virtual FFResult SetHostInfo(const char* name, const char* version);
  virtual FFResult SetSampleRate(FFUInt32 rate);
  virtual void OnBeforeParameterEvents() {}
  virtual FFUInt32 GetInputStatus(FFUInt32 index);
  virtual FFUInt32 ExtraQuery(FFUInt32) { return 0; }
  virtual FFResult Connect() { return FF_SUCCESS; }
  virtual FFResult Disconnect() { return FF_SUCCESS; }
  virtual FFResult Resize(const FFGLViewportStruct* viewport);
  // Whether the GL context current now is the one the instance's GL objects
  // were made in (names are per context; another context's same names are
  // other objects).
  virtual bool InOwnGlContext() const { return true; }

  bool IsConnected() const { return connected_; }
  void SetConnected(bool c) { connected_ = c; }
  const FFGLViewportStruct& GetViewport() const { return viewport_; }
  double GetHostTime() const { return hostTime_; }
  float GetBpm() const { return bpm_; }
  float GetBarPhase() const { return barPhase_; }

 protected:
  FFGLViewportStruct viewport_{0, 0, 0, 0};
  double hostTime_ = 0.0;
  float bpm_ = 120.0f;
  float barPhase_ = 0.0f;
  std::string hostName_, hostVersion_;
  FFUInt32 sampleRate_ = 0;

 private:
  bool connected_ = false;
};
