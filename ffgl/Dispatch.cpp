#include "ffgl/Dispatch.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/GlLoader.h"
#include "ffgl/HostStateGuard.h"
#include "ffgl/PluginBase.h"
#include "ffgl/PluginInfo.h"
#include "platform/CurrentGlContext.h"

// Under LeakSanitizer an instance left behind on purpose is declared as such:
// the list that holds it goes when the host unloads the library, and the leak
// checker would then report it.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZYKI_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZYKI_LEAK_CHECKED 1
#endif
#ifdef ZYKI_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace ffglex {

namespace {

// Process-wide state; the host calls from one thread.
std::unique_ptr<CFFGLPlugin> g_prototype;
std::vector<CFFGLPlugin*> g_instances;
// Instances deinstantiated outside their own GL context: never deleted (see Deinstantiate).
std::vector<CFFGLPlugin*> g_abandoned;
PFNLog g_logCallback = nullptr;

FFMixed Fail() { return FFMixedFromUInt(FF_FAIL); }
FFMixed Uint(FFUInt32 v) { return FFMixedFromUInt(v); }
FFMixed Float(float f) { return FFMixedFromFloat(f); }

CFFGLPlugin* Prototype() {
  if (!g_prototype && g_CurrPluginInfo) {
    CFFGLPlugin* made = nullptr;
    if (g_CurrPluginInfo->GetFactoryMethod()(&made) == FF_SUCCESS) g_prototype.reset(made);
    else delete made;
  }
  return g_prototype.get();
}

CFFGLPlugin* FindInstance(FFInstanceID id) {
  if (!id) return nullptr;
  auto it = std::find(g_instances.begin(), g_instances.end(), static_cast<CFFGLPlugin*>(id));
  return it == g_instances.end() ? nullptr : *it;
}

ffglqs::Param* PrototypeParam(FFUInt32 index) {
  CFFGLPlugin* p = Prototype();
  return p ? p->GetParam(index) : nullptr;
}

// Element questions may name an instance; its parameters answer then.
ffglqs::Param* ElementParam(FFInstanceID id, FFUInt32 index) {
  if (CFFGLPlugin* inst = FindInstance(id)) return inst->GetParam(index);
  return PrototypeParam(index);
}

// Hosts read the buffer as a C string: the text always ends in a nul, and a
// text longer than the buffer is cut to leave room for it.
FFResult CopyString(const std::string& s, GetStringStruct* out) {
  if (!out || !out->stringBuffer.address || out->stringBuffer.maxToWrite == 0) return FF_FAIL;
  const size_t n = std::min<size_t>(out->stringBuffer.maxToWrite - 1, s.size());
  char* dest = static_cast<char*>(out->stringBuffer.address);
  std::memcpy(dest, s.data(), n);
  dest[n] = '\0';
  return FF_SUCCESS;
}

FFMixed Capability(FFUInt32 cap) {
  switch (cap) {
    case FF_CAP_SET_TIME:
      return Uint(FF_TRUE);
    case FF_CAP_MINIMUM_INPUT_FRAMES: {
      CFFGLPlugin* p = Prototype();
      return Uint(p ? static_cast<FFUInt32>(p->GetMinInputs()) : 1);
    }
    case FF_CAP_MAXIMUM_INPUT_FRAMES: {
      CFFGLPlugin* p = Prototype();
      return Uint(p ? static_cast<FFUInt32>(p->GetMaxInputs()) : 1);
    }
    default:
      return Uint(FF_FALSE);
  }
}

FFMixed Instantiate(const FFGLViewportStruct* viewport) {
  if (!viewport || !g_CurrPluginInfo) return Fail();
  CFFGLPlugin* proto = Prototype();
  if (!proto) return Fail();
  CFFGLPlugin* made = nullptr;
  if (g_CurrPluginInfo->GetFactoryMethod()(&made) != FF_SUCCESS || !made) {
    delete made;
    return Fail();
  }
  std::unique_ptr<CFFGLPlugin> instance(made);
  for (FFUInt32 i = 0; i < proto->GetNumParams(); ++i) {
    const ffglqs::Param* def = proto->GetParam(i);
    const FFResult r = def->IsText() ? instance->SetTextParameter(i, def->GetText().c_str())
                                     : instance->SetFloatParameter(i, def->GetValue());
    if (r != FF_SUCCESS) return Fail();
  }
  // Without a current context there is nothing to load GL from; fail this
  // call only, so a later call with a context can still succeed.
  if (!zyk::platform::CurrentGlContext()) return Fail();
  if (!EnsureGlLoaded()) return Fail();
  {
    // GL initialisation compiles programs and makes the quad, binding what it makes.
    ffglex::HostStateGuard hostState;
    if (instance->InitGL(viewport) != FF_SUCCESS) return Fail();
  }
  for (FFUInt32 i = 0; i < instance->GetNumParams(); ++i) instance->GetParam(i)->ClearEvents();
  g_instances.push_back(instance.get());
  return FFMixedFromPointer(instance.release());
}

FFMixed Deinstantiate(CFFGLPlugin* instance) {
  g_instances.erase(std::remove(g_instances.begin(), g_instances.end(), instance), g_instances.end());
  if (!instance->InOwnGlContext()) {
    // Its GL objects live in a context that is not current (or none is): their
    // names would delete this context's own objects. The instance, and the
    // objects with it, is left behind on purpose; they go with their context.
    // Kept in a list so that it stays reachable rather than lost.
    g_abandoned.push_back(instance);
#ifdef ZYKI_LEAK_CHECKED
    __lsan_ignore_object(instance);
#endif
    return Uint(FF_SUCCESS);
  }
  {
    ffglex::HostStateGuard hostState;
    instance->DeInitGL();
    delete instance;
  }
  return Uint(FF_SUCCESS);
}

FFMixed ParamEvents(CFFGLPlugin* instance, GetParamEventsStruct* events) {
  if (!events) return Fail();
  instance->OnBeforeParameterEvents();
  FFUInt32 pending = 0;
  for (FFUInt32 i = 0; i < instance->GetNumParams(); ++i)
    if (instance->GetParam(i)->PendingEvents()) ++pending;
  if (!events->events) {
    events->numEvents = pending;
    return Uint(FF_SUCCESS);
  }
  FFUInt32 written = 0;
  for (FFUInt32 i = 0; i < instance->GetNumParams() && written < events->numEvents; ++i) {
    ffglqs::Param* p = instance->GetParam(i);
    if (!p->PendingEvents()) continue;
    events->events[written].ParameterNumber = i;
    events->events[written].eventFlags = p->PendingEvents();
    p->ClearEvents();
    ++written;
  }
  events->numEvents = written;
  return Uint(FF_SUCCESS);
}

FFMixed DispatchInstance(FFUInt32 code, FFMixed in, CFFGLPlugin* inst) {
  switch (code) {
    case FF_GET_PARAMETER_DISPLAY: {
      // Hosts may ask for several texts before copying any: each parameter
      // answers from its own buffer.
      const char* text = inst->GetParameterDisplayForHost(in.UIntValue);
      return text ? FFMixedFromPointer(text) : Fail();
    }
    case FF_SET_PARAMETER: {
      auto* s = static_cast<const SetParameterStruct*>(in.PointerValue);
      if (!s) return Fail();
      const ffglqs::Param* p = inst->GetParam(s->ParameterNumber);
      if (!p) return Fail();
      if (p->GetType() == FF_TYPE_TEXT || p->GetType() == FF_TYPE_FILE)
        return Uint(inst->SetTextParameter(s->ParameterNumber,
                                           static_cast<const char*>(s->NewParameterValue.PointerValue)));
      return Uint(inst->SetFloatParameter(s->ParameterNumber, FFMixedToFloat(s->NewParameterValue)));
    }
    case FF_GET_PARAMETER: {
      const ffglqs::Param* p = inst->GetParam(in.UIntValue);
      if (!p) return Fail();
      if (p->IsText()) return FFMixedFromPointer(inst->GetTextParameter(in.UIntValue));
      return Float(inst->GetFloatParameter(in.UIntValue));
    }
    case FF_GET_INPUT_STATUS:
      return Uint(inst->GetInputStatus(in.UIntValue));
    case FF_PROCESS_OPENGL: {
      auto* frame = static_cast<ProcessOpenGLStruct*>(in.PointerValue);
      if (!frame) return Fail();
      if (!inst->IsConnected()) {
        inst->Connect();
        inst->SetConnected(true);
      }
      return Uint(inst->ProcessOpenGL(frame));
    }
    case FF_DEINSTANTIATE_GL:
      return Deinstantiate(inst);
    case FF_SET_TIME: {
      auto* t = static_cast<const double*>(in.PointerValue);
      return t ? Uint(inst->SetTime(*t)) : Fail();
    }
    case FF_CONNECT:
      inst->SetConnected(true);
      return Uint(inst->Connect());
    case FF_DISCONNECT:
      inst->SetConnected(false);
      return Uint(inst->Disconnect());
    case FF_RESIZE:
      return Uint(inst->Resize(static_cast<const FFGLViewportStruct*>(in.PointerValue)));
    case FF_SET_BEATINFO: {
      auto* b = static_cast<const SetBeatinfoStruct*>(in.PointerValue);
      return b ? Uint(inst->SetBeatInfo(b->bpm, b->barPhase)) : Fail();
    }
    case FF_SET_HOSTINFO: {
      auto* h = static_cast<const SetHostinfoStruct*>(in.PointerValue);
      return h ? Uint(inst->SetHostInfo(h->name, h->version)) : Fail();
    }
    case FF_SET_SAMPLERATE:
      return Uint(inst->SetSampleRate(in.UIntValue));
    case FF_GET_PARAMETER_EVENTS:
      return ParamEvents(inst, static_cast<GetParamEventsStruct*>(in.PointerValue));
    case FF_GET_PARAMETER_DISPLAY_NAME: {
      auto* s = static_cast<GetStringStruct*>(in.PointerValue);
      if (!s) return Fail();
      const ffglqs::Param* p = inst->GetParam(s->parameterNumber);
      return p ? Uint(CopyString(p->GetDisplayName(), s)) : Fail();
    }
    case FF_SET_PARAMETER_ELEMENT_VALUE:
    default:
      return Fail();
  }
}

bool NeedsInstance(FFUInt32 code) {
  switch (code) {
    case FF_GET_PARAMETER_DISPLAY:
    case FF_SET_PARAMETER:
    case FF_GET_PARAMETER:
    case FF_GET_INPUT_STATUS:
    case FF_PROCESS_OPENGL:
    case FF_DEINSTANTIATE_GL:
    case FF_SET_TIME:
    case FF_CONNECT:
    case FF_DISCONNECT:
    case FF_RESIZE:
    case FF_SET_PARAMETER_ELEMENT_VALUE:
    case FF_SET_BEATINFO:
    case FF_SET_HOSTINFO:
    case FF_SET_SAMPLERATE:
    case FF_GET_PARAMETER_EVENTS:
    case FF_GET_PARAMETER_DISPLAY_NAME:
      return true;
    default:
      return false;
  }
}

// Hosts ask twice: first without a buffer to learn the size, then with a
// buffer of width * height * 4 bytes that this copies into, and nothing more.
FFMixed Thumbnail(GetThumbnailStruct* out) {
  if (!out) return Fail();
  const PluginThumbnail none;
  const PluginThumbnail& t = g_CurrPluginInfo ? g_CurrPluginInfo->GetThumbnail() : none;
  const bool has = t.rgba && t.width > 0 && t.height > 0;
  out->width = has ? t.width : 0;
  out->height = has ? t.height : 0;
  if (!has) return Fail();
  if (out->rgbaPixelBuffer) {
    std::memcpy(out->rgbaPixelBuffer, t.rgba, static_cast<size_t>(t.width) * t.height * 4);
  }
  return Uint(FF_SUCCESS);
}

FFMixed DispatchGlobal(FFUInt32 code, FFMixed in, FFInstanceID id) {
  switch (code) {
    case FF_GET_INFO:
      return g_CurrPluginInfo ? FFMixedFromPointer(g_CurrPluginInfo->GetPluginInfo()) : Fail();
    case FF_DEINITIALISE:
      g_prototype.reset();
      return Uint(FF_SUCCESS);
    case FF_GET_NUM_PARAMETERS: {
      CFFGLPlugin* p = Prototype();
      return p ? Uint(p->GetNumParams()) : Fail();
    }
    case FF_GET_PARAMETER_NAME: {
      const ffglqs::Param* p = PrototypeParam(in.UIntValue);
      return p ? FFMixedFromPointer(p->GetName().c_str()) : Fail();
    }
    case FF_GET_PARAMETER_DEFAULT: {
      const ffglqs::Param* p = PrototypeParam(in.UIntValue);
      if (!p) return Fail();
      return p->IsText() ? FFMixedFromPointer(p->GetText().c_str()) : Float(p->GetValue());
    }
    case FF_GET_PLUGIN_CAPS:
      return Capability(in.UIntValue);
    case FF_GET_EXTENDED_INFO:
      return g_CurrPluginInfo ? FFMixedFromPointer(g_CurrPluginInfo->GetPluginExtendedInfo()) : Fail();
    case FF_GET_PARAMETER_TYPE: {
      const ffglqs::Param* p = PrototypeParam(in.UIntValue);
      return p ? Uint(p->GetType()) : Fail();
    }
    case FF_INSTANTIATE_GL:
      return Instantiate(static_cast<const FFGLViewportStruct*>(in.PointerValue));
    case FF_GET_NUM_PARAMETER_ELEMENTS: {
      const ffglqs::Param* p = ElementParam(id, in.UIntValue);
      return p ? Uint(p->NumElements()) : Fail();
    }
    case FF_GET_PARAMETER_USAGE:
      return PrototypeParam(in.UIntValue) ? Uint(FF_USAGE_STANDARD) : Fail();
    case FF_GET_PLUGIN_SHORT_NAME:
      return g_CurrPluginInfo ? FFMixedFromPointer(g_CurrPluginInfo->GetShortName()) : Fail();
    case FF_GET_PARAMETER_ELEMENT_NAME: {
      auto* s = static_cast<const GetParameterElementNameStruct*>(in.PointerValue);
      if (!s) return Fail();
      const ffglqs::Param* p = ElementParam(id, s->ParameterNumber);
      const char* name = p ? p->ElementName(s->ElementNumber) : nullptr;
      return name ? FFMixedFromPointer(name) : Fail();
    }
    case FF_GET_PARAMETER_ELEMENT_VALUE: {
      auto* s = static_cast<const GetParameterElementValueStruct*>(in.PointerValue);
      if (!s) return Fail();
      const ffglqs::Param* p = ElementParam(id, s->ParameterNumber);
      if (!p || s->ElementNumber >= p->NumElements()) return Fail();
      return Float(p->ElementValue(s->ElementNumber));
    }
    case FF_GET_RANGE: {
      auto* r = static_cast<GetRangeStruct*>(in.PointerValue);
      if (!r) return Fail();
      const ffglqs::Param* p = PrototypeParam(r->parameterNumber);
      r->range = p ? p->GetRange() : RangeStruct{0.0f, 1.0f};
      return Uint(FF_SUCCESS);
    }
    case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS:
    case FF_GET_NUM_ELEMENT_SEPARATORS:
      return PrototypeParam(in.UIntValue) ? Uint(0) : Fail();
    case FF_GET_PARAMETER_VISIBILITY: {
      const ffglqs::Param* p = PrototypeParam(in.UIntValue);
      return p ? Uint(p->IsVisible() ? FF_TRUE : FF_FALSE) : Fail();
    }
    case FF_GET_PARAMETER_GROUP: {
      auto* s = static_cast<GetStringStruct*>(in.PointerValue);
      if (!s) return Fail();
      const ffglqs::Param* p = PrototypeParam(s->parameterNumber);
      return p ? Uint(CopyString(p->GetGroup(), s)) : Fail();
    }
    case FF_GET_THUMBNAIL:
      return Thumbnail(static_cast<GetThumbnailStruct*>(in.PointerValue));
    default:  // retired codes, file extensions, separators, unknown codes
      return Fail();
  }
}

}  // namespace

FFMixed Dispatch(FFUInt32 code, FFMixed in, FFInstanceID id) noexcept {
  try {
    if (NeedsInstance(code)) {
      CFFGLPlugin* inst = FindInstance(id);
      return inst ? DispatchInstance(code, in, inst) : Fail();
    }
    return DispatchGlobal(code, in, id);
  } catch (...) {
    return Fail();
  }
}

void StoreLogCallback(PFNLog callback) noexcept { g_logCallback = callback; }

}  // namespace ffglex
