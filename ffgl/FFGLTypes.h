// The FFGL 2 interface as a host and a plug-in see it: integer types, function
// codes, result values and the structures passed through plugMain.
#pragma once

#include <cstdint>

typedef uint32_t FFUInt32;
typedef uint64_t FFUInt64;
typedef void* FFInstanceID;
typedef FFUInt32 FFResult;
typedef uint32_t FFGLName;  // a GL object name (GLuint)

// Both members share the same bytes. With 64-bit pointers, writing UIntValue sets only four of the
// eight, so the helpers at the end of the file clear the pointer first.
typedef union FFMixed {
  FFUInt32 UIntValue;
  void* PointerValue;
} FFMixed;

#ifdef _WIN32
// The calling convention is part of the function type: on 32-bit Windows a mismatch between caller
// and callee corrupts the stack.
#define FF_CALL __stdcall
#define FF_EXPORT __declspec(dllexport)
#else
#define FF_CALL
// Keeps the symbol exported even when the build hides symbols by default.
#define FF_EXPORT __attribute__((visibility("default")))
#endif

typedef void(FF_CALL* PFNLog)(const char*);
typedef FFMixed(FF_CALL* FF_Main_FuncPtr)(FFUInt32, FFMixed, FFInstanceID);
typedef void(FF_CALL* FF_SetLogCallback_FuncPtr)(PFNLog);

// Results.
constexpr FFUInt32 FF_SUCCESS = 0;
constexpr FFUInt32 FF_FAIL = 0xFFFFFFFFu;
constexpr FFUInt32 FF_TRUE = 1;
// Shares the value 0 with FF_SUCCESS and FF_UNSUPPORTED, so a result only has meaning together
// with the function code that was called.
constexpr FFUInt32 FF_FALSE = 0;
constexpr FFUInt32 FF_SUPPORTED = 1;
constexpr FFUInt32 FF_UNSUPPORTED = 0;

// Plug-in types.
constexpr FFUInt32 FF_EFFECT = 0;
constexpr FFUInt32 FF_SOURCE = 1;
constexpr FFUInt32 FF_MIXER = 2;

// Capabilities (code 10).
constexpr FFUInt32 FF_CAP_SET_TIME = 5;
constexpr FFUInt32 FF_CAP_MINIMUM_INPUT_FRAMES = 10;
constexpr FFUInt32 FF_CAP_MAXIMUM_INPUT_FRAMES = 11;
constexpr FFUInt32 FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION = 16;

// Parameter types.
constexpr FFUInt32 FF_TYPE_BOOLEAN = 0;
constexpr FFUInt32 FF_TYPE_EVENT = 1;
constexpr FFUInt32 FF_TYPE_RED = 2;
constexpr FFUInt32 FF_TYPE_GREEN = 3;
constexpr FFUInt32 FF_TYPE_BLUE = 4;
constexpr FFUInt32 FF_TYPE_XPOS = 5;
constexpr FFUInt32 FF_TYPE_YPOS = 6;
constexpr FFUInt32 FF_TYPE_STANDARD = 10;
constexpr FFUInt32 FF_TYPE_OPTION = 11;
constexpr FFUInt32 FF_TYPE_BUFFER = 12;
constexpr FFUInt32 FF_TYPE_INTEGER = 13;
constexpr FFUInt32 FF_TYPE_FILE = 14;
constexpr FFUInt32 FF_TYPE_TEXT = 100;
constexpr FFUInt32 FF_TYPE_HUE = 200;
constexpr FFUInt32 FF_TYPE_SATURATION = 201;
constexpr FFUInt32 FF_TYPE_BRIGHTNESS = 202;
constexpr FFUInt32 FF_TYPE_ALPHA = 203;

// Input status (code 16).
constexpr FFUInt32 FF_INPUT_NOT_IN_USE = 0;
constexpr FFUInt32 FF_INPUT_IN_USE = 1;

// Parameter usage (code 32).
constexpr FFUInt32 FF_USAGE_STANDARD = 0;
constexpr FFUInt32 FF_USAGE_FFT = 1;

// Parameter event flags (code 46).
constexpr FFUInt64 FF_EVENT_FLAG_VISIBILITY = 0x01;
// Each flag is a separate bit, so they combine with OR: a changed display name and value give 0x02
// | 0x04 = 0x06.
constexpr FFUInt64 FF_EVENT_FLAG_DISPLAY_NAME = 0x02;
constexpr FFUInt64 FF_EVENT_FLAG_VALUE = 0x04;
constexpr FFUInt64 FF_EVENT_FLAG_ELEMENTS = 0x08;

// Function codes.
enum FFFunctionCode : FFUInt32 {
  // Host and plug-in are built separately and agree only on these numbers, so existing values must
  // not be changed and the gaps must not be closed.
  FF_GET_INFO = 0,
  FF_DEINITIALISE = 2,
  FF_GET_NUM_PARAMETERS = 4,
  FF_GET_PARAMETER_NAME = 5,
  FF_GET_PARAMETER_DEFAULT = 6,
  FF_GET_PARAMETER_DISPLAY = 7,
  FF_SET_PARAMETER = 8,
  FF_GET_PARAMETER = 9,
  FF_GET_PLUGIN_CAPS = 10,
  FF_GET_EXTENDED_INFO = 13,
  FF_GET_PARAMETER_TYPE = 15,
  FF_GET_INPUT_STATUS = 16,
  FF_PROCESS_OPENGL = 17,
  FF_INSTANTIATE_GL = 18,
  FF_DEINSTANTIATE_GL = 19,
  FF_SET_TIME = 20,
  FF_CONNECT = 21,
  FF_DISCONNECT = 22,
  FF_RESIZE = 23,
  FF_GET_NUM_PARAMETER_ELEMENTS = 31,
  FF_GET_PARAMETER_USAGE = 32,
  FF_GET_PLUGIN_SHORT_NAME = 33,
  FF_GET_PARAMETER_ELEMENT_NAME = 35,
  FF_GET_PARAMETER_ELEMENT_VALUE = 36,
  FF_SET_PARAMETER_ELEMENT_VALUE = 37,
  FF_SET_BEATINFO = 38,
  FF_SET_HOSTINFO = 39,
  FF_SET_SAMPLERATE = 40,
  FF_GET_RANGE = 41,
  FF_GET_THUMBNAIL = 42,
  FF_GET_NUM_FILE_PARAMETER_EXTENSIONS = 43,
  FF_GET_FILE_PARAMETER_EXTENSION = 44,
  FF_GET_PARAMETER_VISIBILITY = 45,
  FF_GET_PARAMETER_EVENTS = 46,
  FF_GET_NUM_ELEMENT_SEPARATORS = 47,
  FF_GET_SEPARATOR_ELEMENT_INDEX = 48,
  FF_ENABLE_PLUGIN_CAP = 49,
  FF_GET_PARAMETER_GROUP = 50,
  FF_GET_PARAMETER_DISPLAY_NAME = 51,
};

// Member order, types and array sizes are a binary contract with the host; this holds for all the
// structures passed through plugMain.
struct PluginInfoStruct {
  FFUInt32 APIMajorVersion;
  FFUInt32 APIMinorVersion;
  char PluginUniqueID[4];
  // Fixed-size array: a name of 16 characters fills it and leaves no room for a terminating zero,
  // so readers must stop at 16. The four-byte ID likewise has no terminator when full.
  char PluginName[16];
  FFUInt32 PluginType;
};

struct PluginExtendedInfoStruct {
  FFUInt32 PluginMajorVersion;
  FFUInt32 PluginMinorVersion;
  // Only the pointer is stored, so the text must outlive every use of the structure.
  const char* Description;
  const char* About;
  FFUInt32 FreeFrameExtendedDataSize;
  void* FreeFrameExtendedDataBlock;
};

struct FFGLViewportStruct {
  // The fields are unsigned, so an origin of -1 would arrive as 4294967295.
  FFGLName x, y, width, height;
};

struct FFGLTextureStruct {
  FFUInt32 Width, Height;
  FFUInt32 HardwareWidth, HardwareHeight;
  FFGLName Handle;
};

struct ProcessOpenGLStruct {
  FFUInt32 numInputTextures;
  // An array of pointers, not of structures: input i is reached as inputTextures[i]->Handle, with
  // i below numInputTextures.
  FFGLTextureStruct** inputTextures;
  FFGLName HostFBO;
};

struct SetParameterStruct {
  FFUInt32 ParameterNumber;
  // With 64-bit pointers the union is aligned to eight bytes, so four bytes of padding precede it
  // and the structure takes 16.
  FFMixed NewParameterValue;
};

struct RangeStruct {
  float min, max;
};

struct GetRangeStruct {
  FFUInt32 parameterNumber;
  RangeStruct range;
};

struct SetBeatinfoStruct {
  float bpm;
  float barPhase;
};

struct SetHostinfoStruct {
  const char* name;
  const char* version;
};

struct StringBufferStruct {
  char* address;
  // Upper bound on what may be written at address; a longer string has to be cut to fit.
  FFUInt32 maxToWrite;
};

struct GetStringStruct {
  FFUInt32 parameterNumber;
  StringBufferStruct stringBuffer;
};

struct GetThumbnailStruct {
  FFUInt32 width, height;
  void* rgbaPixelBuffer;
};

struct GetParameterElementNameStruct {
  FFUInt32 ParameterNumber;
  FFUInt32 ElementNumber;
};

struct GetParameterElementValueStruct {
  FFUInt32 ParameterNumber;
  FFUInt32 ElementNumber;
};

struct SetParameterElementValueStruct {
  FFUInt32 ParameterNumber;
  FFUInt32 ElementNumber;
  FFMixed NewParameterValue;
};

struct ParamEventStruct {
  FFUInt32 ParameterNumber;
  FFUInt64 eventFlags;
};

struct GetParamEventsStruct {
  FFUInt32 numEvents;
  // Points to numEvents consecutive entries, which the structure itself does not own or free.
  ParamEventStruct* events;
};

// Floats travel through FFMixed as their raw bits.
inline FFMixed FFMixedFromFloat(float f) {
  FFMixed m;
  // Clears the whole union first, so the bytes beyond the 32-bit value are not left indeterminate.
  m.PointerValue = nullptr;
  static_assert(sizeof(float) == sizeof(FFUInt32), "float is 32 bits");
  // Copies the bits rather than converting the number: 1.0f becomes 0x3F800000, where a cast would
  // give 1.
  __builtin_memcpy(&m.UIntValue, &f, sizeof f);
  return m;
}
// Reverses FFMixedFromFloat and must only be given a value packed that way: an integer 1 would
// come out as about 1.4e-45, not 1.0.
inline float FFMixedToFloat(FFMixed m) {
  float f;
  __builtin_memcpy(&f, &m.UIntValue, sizeof f);
  return f;
}
inline FFMixed FFMixedFromUInt(FFUInt32 v) {
  FFMixed m;
  m.PointerValue = nullptr;
  m.UIntValue = v;
  return m;
}
inline FFMixed FFMixedFromPointer(const void* p) {
  FFMixed m;
  // The union has no const pointer member, so const is dropped here; a receiver must still not
  // write through a pointer to constant data.
  m.PointerValue = const_cast<void*>(p);
  return m;
}
