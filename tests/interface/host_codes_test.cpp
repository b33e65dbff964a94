// Calls a host may get wrong: unknown and retired codes, missing instances,
// null structures; and the prototype's life across deinitialise.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/TestEnvironment.h"

namespace {

class Codes : public ::testing::Test {
 protected:
  void SetUp() override {
    ztest::Context();
    instance_ = ztest::Plugin().Instantiate(32, 32);
    ASSERT_NE(instance_, nullptr);
  }
  void TearDown() override { ztest::Plugin().Deinstantiate(instance_); }
  FFInstanceID instance_ = nullptr;
};

TEST_F(Codes, RetiredUnknownAndUnsupportedCodesFail) {
  const auto& lib = ztest::Plugin();
  for (FFUInt32 code : {1u, 3u, 11u, 12u, 14u, 24u, 30u, 34u, 42u, 44u, 48u, 52u, 100u, 0xFFFFFFFFu}) {
    EXPECT_EQ(lib.CallU(code, FFMixedFromUInt(0), nullptr), FF_FAIL) << "code " << code;
    EXPECT_EQ(lib.CallU(code, FFMixedFromUInt(0), instance_), FF_FAIL) << "code " << code << " with instance";
  }
}

TEST_F(Codes, InstanceCodesFailWithoutAnInstanceOrWithAStrangerOne) {
  const auto& lib = ztest::Plugin();
  int notAnInstance = 0;
  const FFUInt32 codes[] = {7, 8, 9, 16, 17, 19, 20, 21, 22, 23, 37, 38, 39, 40, 46, 51};
  for (FFInstanceID who : {static_cast<FFInstanceID>(nullptr), static_cast<FFInstanceID>(&notAnInstance)})
    for (FFUInt32 code : codes)
      EXPECT_EQ(lib.CallU(code, FFMixedFromUInt(0), who), FF_FAIL) << "code " << code;
}

TEST_F(Codes, NullStructuresFailAndChangeNothing) {
  const auto& lib = ztest::Plugin();
  const FFUInt32 codes[] = {8, 17, 20, 23, 38, 39, 46, 51};
  for (FFUInt32 code : codes)
    EXPECT_EQ(lib.CallU(code, FFMixedFromPointer(nullptr), instance_), FF_FAIL) << "code " << code;
  EXPECT_EQ(lib.CallU(FF_GET_RANGE, FFMixedFromPointer(nullptr)), FF_FAIL);
  EXPECT_EQ(lib.CallU(FF_GET_PARAMETER_GROUP, FFMixedFromPointer(nullptr)), FF_FAIL);
  EXPECT_EQ(lib.CallU(FF_INSTANTIATE_GL, FFMixedFromPointer(nullptr)), FF_FAIL);
  EXPECT_FLOAT_EQ(lib.GetFloat(instance_, 0), 0.5f);
}

TEST_F(Codes, InputStatus) {
  const auto& lib = ztest::Plugin();
  EXPECT_EQ(lib.InputStatus(instance_, 0), FF_INPUT_IN_USE);
  EXPECT_EQ(lib.InputStatus(instance_, 1), FF_FAIL);
  EXPECT_EQ(lib.InputStatus(instance_, 0xFFFFFFFFu), FF_FAIL);
}

TEST_F(Codes, StoringCallsSucceed) {
  const auto& lib = ztest::Plugin();
  EXPECT_EQ(lib.SetTime(instance_, 12.5), FF_SUCCESS);
  EXPECT_EQ(lib.SetBeat(instance_, 128.0f, 0.25f), FF_SUCCESS);
  EXPECT_EQ(lib.Resize(instance_, 48, 27), FF_SUCCESS);
  SetHostinfoStruct host{nullptr, nullptr};
  EXPECT_EQ(lib.CallU(FF_SET_HOSTINFO, FFMixedFromPointer(&host), instance_), FF_SUCCESS);
  EXPECT_EQ(lib.CallU(FF_SET_SAMPLERATE, FFMixedFromUInt(48000), instance_), FF_SUCCESS);
  EXPECT_EQ(lib.CallU(FF_CONNECT, FFMixedFromUInt(0), instance_), FF_SUCCESS);
  EXPECT_EQ(lib.CallU(FF_DISCONNECT, FFMixedFromUInt(0), instance_), FF_SUCCESS);
}

// Texts a host reads back as C strings from a buffer it filled with junk: the
// text and a nul when both fit, else the text cut to leave room for the nul.
TEST_F(Codes, TextsCopiedIntoHostBuffersEndInANul) {
  const auto& lib = ztest::Plugin();
  uint32_t renderScale = 0;
  while (renderScale < lib.NumParameters() && lib.ParameterName(renderScale) != "Render_Scale") ++renderScale;
  ASSERT_LT(renderScale, lib.NumParameters());
  struct Case {
    FFUInt32 code;
    FFUInt32 maxToWrite;
    const char* expected;
  };
  const Case cases[] = {
      {FF_GET_PARAMETER_DISPLAY_NAME, 32, "Render Scale"}, {FF_GET_PARAMETER_DISPLAY_NAME, 13, "Render Scale"},
      {FF_GET_PARAMETER_DISPLAY_NAME, 12, "Render Scal"},  {FF_GET_PARAMETER_DISPLAY_NAME, 7, "Render"},
      {FF_GET_PARAMETER_DISPLAY_NAME, 1, ""},              {FF_GET_PARAMETER_GROUP, 32, "Output"},
      {FF_GET_PARAMETER_GROUP, 7, "Output"},               {FF_GET_PARAMETER_GROUP, 6, "Outpu"},
      {FF_GET_PARAMETER_GROUP, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << ", " << c.maxToWrite << " bytes");
    char buffer[40];
    std::memset(buffer, '#', sizeof buffer);
    GetStringStruct s{};
    s.parameterNumber = renderScale;
    s.stringBuffer.address = buffer;
    s.stringBuffer.maxToWrite = c.maxToWrite;
    ASSERT_EQ(lib.CallU(c.code, FFMixedFromPointer(&s), c.code == FF_GET_PARAMETER_GROUP ? nullptr : instance_),
              FF_SUCCESS);
    ASSERT_NE(std::memchr(buffer, '\0', c.maxToWrite), nullptr) << "no nul inside the buffer";
    EXPECT_STREQ(buffer, c.expected);
    for (size_t i = c.maxToWrite; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << "written past the buffer";
  }
}

TEST(Prototype, DeinitialiseThenAskAgainMakesANewOne) {
  const auto& lib = ztest::Plugin();
  EXPECT_EQ(lib.NumParameters(), 23u);
  EXPECT_EQ(lib.Deinitialise(), FF_SUCCESS);
  EXPECT_EQ(lib.Deinitialise(), FF_SUCCESS) << "twice is harmless";
  EXPECT_EQ(lib.NumParameters(), 23u);
  EXPECT_EQ(lib.ParameterName(21), "Render_Scale");
  EXPECT_EQ(lib.ParameterName(22), "Sync");
  EXPECT_FLOAT_EQ(lib.ParameterDefault(1), 0.08f);
}

TEST(Prototype, InstancesOutliveDeinitialise) {
  ztest::Context();
  const auto& lib = ztest::Plugin();
  FFInstanceID a = lib.Instantiate(16, 16);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(lib.Deinitialise(), FF_SUCCESS);
  EXPECT_EQ(lib.SetFloat(a, 0, 0.3f), FF_SUCCESS);
  EXPECT_FLOAT_EQ(lib.GetFloat(a, 0), 0.3f);
  FFInstanceID b = lib.Instantiate(16, 16);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_FLOAT_EQ(lib.GetFloat(b, 0), 0.5f) << "each instance has its own values";
  EXPECT_EQ(lib.Deinstantiate(a), FF_SUCCESS);
  EXPECT_EQ(lib.Deinstantiate(a), FF_FAIL) << "a released instance is gone";
  EXPECT_EQ(lib.Deinstantiate(b), FF_SUCCESS);
}

}  // namespace
