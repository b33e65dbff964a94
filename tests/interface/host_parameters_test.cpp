// The parameter panel a host builds, and setting and reading values, through plugMain.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/support/TestEnvironment.h"

namespace {

struct ExpectedParam {
  const char* name;
  FFUInt32 type;
  float defaultValue;
  float min, max;
  std::vector<std::string> labels;
  const char* displayName;
  const char* group;  // one word; the host folds its panel by these
};

const std::vector<std::string> kMaterials = {"None",    "Auto",       "Fragment", "Solid",
                                             "Leaf Paper", "Water",   "Viscous",  "Gas Fire",
                                             "Light",   "Sparks",     "Sand Dust", "Digital"};

const std::vector<ExpectedParam> kExpected = {
    {"Threshold", FF_TYPE_STANDARD, 0.5f, 0, 1, {}, "Threshold", "Glitch"},
    {"Block", FF_TYPE_STANDARD, 0.08f, 0.02f, 0.4f, {}, "Block", "Glitch"},
    {"Amount", FF_TYPE_STANDARD, 0.4f, 0, 1, {}, "Amount", "Glitch"},
    {"Rate", FF_TYPE_STANDARD, 2, 0, 10, {}, "Rate", "Glitch"},
    {"Invert", FF_TYPE_BOOLEAN, 0, 0, 1, {}, "Invert", "Glitch"},
    {"Volume_3D", FF_TYPE_STANDARD, 0, 0, 1, {}, "Volume 3D", "Look"},
    {"Mix", FF_TYPE_STANDARD, 1, 0, 1, {}, "Mix", "Output"},
    {"Motion_Mode", FF_TYPE_OPTION, 0, 0, 1, {"No Motion", "Motion"}, "Motion Mode", "Motion"},
    {"Motion", FF_TYPE_STANDARD, 1, 0, 1, {}, "Motion", "Motion"},
    {"Motion_Sens", FF_TYPE_STANDARD, 0.6f, 0, 1, {}, "Motion Sens", "Motion"},
    {"Motion_Decay", FF_TYPE_STANDARD, 0.92f, 0, 0.99f, {}, "Motion Decay", "Motion"},
    {"Studio_3D", FF_TYPE_STANDARD, 0, 0, 1, {}, "Studio 3D", "Look"},
    {"Debris", FF_TYPE_STANDARD, 0.35f, 0, 1, {}, "Debris", "Debris"},
    {"Collide", FF_TYPE_STANDARD, 1, 0, 1, {}, "Collide", "Debris"},
    {"Ground", FF_TYPE_STANDARD, 1, 0, 1, {}, "Ground", "Debris"},
    {"Material", FF_TYPE_OPTION, 0, 0, 1, kMaterials, "Material", "Debris"},
    {"Edge_Smooth", FF_TYPE_STANDARD, 0.8f, 0, 1, {}, "Edge Smooth", "Subject"},
    {"Inertia", FF_TYPE_STANDARD, 1, 0, 2, {}, "Inertia", "Motion"},
    {"Scope", FF_TYPE_OPTION, 0, 0, 1, {"Full Frame", "Person"}, "Scope", "Subject"},
    {"Mask_Source", FF_TYPE_OPTION, 0, 0, 1, {"Alpha (ZykAlpha)", "Luma Key"}, "Mask Source", "Subject"},
    {"Luma_Key", FF_TYPE_STANDARD, 0.12f, 0, 1, {}, "Luma Key", "Subject"},
    {"Render_Scale", FF_TYPE_OPTION, 0, 0, 1, {"Auto", "Full", "75%", "50%"}, "Render Scale", "Output"},
    // Last, so that presets stored with the 22 above keep their meaning.
    {"Sync", FF_TYPE_OPTION, 0, 0, 1, {"Free", "Beat"}, "Sync", "Glitch"},
};

class Parameters : public ::testing::Test {
 protected:
  void SetUp() override {
    ztest::Context();
    instance_ = ztest::Plugin().Instantiate(64, 36);
    ASSERT_NE(instance_, nullptr);
  }
  void TearDown() override {
    if (instance_) {
      EXPECT_EQ(ztest::Plugin().Deinstantiate(instance_), FF_SUCCESS);
    }
  }
  FFInstanceID instance_ = nullptr;
};

TEST_F(Parameters, PanelMatchesTheListInOrder) {
  const auto params = ztest::Plugin().DescribeParameters(instance_);
  ASSERT_EQ(params.size(), kExpected.size());
  for (size_t i = 0; i < kExpected.size(); ++i) {
    SCOPED_TRACE(kExpected[i].name);
    const auto& e = kExpected[i];
    const auto& p = params[i];
    EXPECT_EQ(p.name, e.name);
    EXPECT_EQ(p.type, e.type);
    EXPECT_FLOAT_EQ(p.defaultValue, e.defaultValue);
    EXPECT_FLOAT_EQ(p.min, e.min);
    EXPECT_FLOAT_EQ(p.max, e.max);
    EXPECT_EQ(p.labels, e.labels);
    EXPECT_EQ(p.displayName, e.displayName);
    EXPECT_EQ(p.group, e.group);
    // A new instance starts at the defaults.
    EXPECT_FLOAT_EQ(ztest::Plugin().GetFloat(instance_, static_cast<uint32_t>(i)), e.defaultValue);
    // An option's element values are the label indices.
    for (size_t k = 0; k < e.labels.size(); ++k) {
      EXPECT_FLOAT_EQ(ztest::Plugin().ElementValue(static_cast<uint32_t>(i), static_cast<uint32_t>(k)),
                      static_cast<float>(k));
    }
  }
}

TEST_F(Parameters, IndexOutsideTheListGetsUnitRangeAndFailures) {
  const auto& lib = ztest::Plugin();
  float lo = -1, hi = -1;
  ASSERT_TRUE(lib.ParameterRange(23, &lo, &hi));
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 1.0f);
  EXPECT_EQ(lib.CallU(FF_GET_PARAMETER_NAME, FFMixedFromUInt(23)), FF_FAIL);
  EXPECT_EQ(lib.CallU(FF_GET_PARAMETER_TYPE, FFMixedFromUInt(23)), FF_FAIL);
  EXPECT_EQ(lib.SetFloat(instance_, 23, 0.5f), FF_FAIL);
  EXPECT_EQ(lib.CallU(FF_GET_PARAMETER, FFMixedFromUInt(23), instance_), FF_FAIL);
  EXPECT_EQ(lib.CallU(FF_GET_PARAMETER_DISPLAY, FFMixedFromUInt(1000), instance_), FF_FAIL);
  // Groups as display names: the failure value, and the host's buffer untouched.
  for (FFUInt32 code : {FF_GET_PARAMETER_GROUP, FF_GET_PARAMETER_DISPLAY_NAME}) {
    for (FFUInt32 index : {23u, 0xFFFFFFFFu}) {
      char buffer[16];
      std::memset(buffer, '#', sizeof buffer);
      GetStringStruct s{};
      s.parameterNumber = index;
      s.stringBuffer.address = buffer;
      s.stringBuffer.maxToWrite = sizeof buffer;
      EXPECT_EQ(lib.CallU(code, FFMixedFromPointer(&s), code == FF_GET_PARAMETER_GROUP ? nullptr : instance_),
                FF_FAIL)
          << "code " << code << ", index " << index;
      EXPECT_EQ(buffer[0], '#') << "code " << code << ", index " << index;
    }
  }
  GetParameterElementNameStruct beyond{15, 12};
  EXPECT_EQ(lib.CallU(FF_GET_PARAMETER_ELEMENT_NAME, FFMixedFromPointer(&beyond)), FF_FAIL);
  EXPECT_EQ(lib.CallU(FF_GET_PARAMETER_ELEMENT_NAME, FFMixedFromPointer(nullptr)), FF_FAIL);
}

// A host builds an option's menu by asking for elements 0 .. count - 1; a
// question past the last element, or an element of a parameter that has none,
// must fail rather than hand back a value the host would show as an entry.
// The count comes from the plug-in, so parameters added later are asked too.
TEST_F(Parameters, ElementsPastTheLastFailForEveryParameter) {
  const auto& lib = ztest::Plugin();
  const uint32_t count = lib.NumParameters();
  ASSERT_GE(count, kExpected.size());
  const FFInstanceID askers[] = {nullptr, instance_};  // the prototype, then an instance
  for (FFInstanceID asker : askers) {
    for (uint32_t i = 0; i < count; ++i) {
      SCOPED_TRACE(lib.ParameterName(i) + (asker ? " (instance)" : " (prototype)"));
      const uint32_t elements = lib.NumElements(i, asker);
      const bool option = lib.ParameterType(i) == FF_TYPE_OPTION;
      if (option) {
        EXPECT_GE(elements, 2u);
        EXPECT_EQ(lib.ElementValue(i, elements - 1, asker), static_cast<float>(elements - 1));
        GetParameterElementNameStruct lastName{i, elements - 1};
        EXPECT_NE(lib.CallU(FF_GET_PARAMETER_ELEMENT_NAME, FFMixedFromPointer(&lastName), asker), FF_FAIL);
      } else {
        EXPECT_EQ(elements, 0u);
      }
      for (uint32_t element : {elements, elements + 1, 0xFFFFFFFFu}) {
        SCOPED_TRACE(element);
        GetParameterElementValueStruct value{i, element};
        EXPECT_EQ(lib.CallU(FF_GET_PARAMETER_ELEMENT_VALUE, FFMixedFromPointer(&value), asker), FF_FAIL);
        GetParameterElementNameStruct name{i, element};
        EXPECT_EQ(lib.CallU(FF_GET_PARAMETER_ELEMENT_NAME, FFMixedFromPointer(&name), asker), FF_FAIL);
      }
    }
    // One past the last parameter has no elements to ask for.
    EXPECT_EQ(lib.CallU(FF_GET_NUM_PARAMETER_ELEMENTS, FFMixedFromUInt(count), asker), FF_FAIL);
    GetParameterElementValueStruct noParameter{count, 0};
    EXPECT_EQ(lib.CallU(FF_GET_PARAMETER_ELEMENT_VALUE, FFMixedFromPointer(&noParameter), asker), FF_FAIL);
  }
}

struct SetCase {
  const char* name;
  uint32_t index;
  float sent;
  float stored;
  const char* display;  // null: not checked
};

class SetAndGet : public Parameters, public ::testing::WithParamInterface<SetCase> {};

TEST_P(SetAndGet, StoresAsAHostExpects) {
  const SetCase& c = GetParam();
  const auto& lib = ztest::Plugin();
  ASSERT_EQ(lib.SetFloat(instance_, c.index, c.sent), FF_SUCCESS);
  const float got = lib.GetFloat(instance_, c.index);
  if (std::isnan(c.stored)) {
    EXPECT_TRUE(std::isnan(got));
  } else {
    EXPECT_EQ(got, c.stored);
  }
  if (c.display) {
    EXPECT_EQ(lib.DisplayText(instance_, c.index), c.display);
  }
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Host, SetAndGet,
    ::testing::Values(SetCase{"range", 0, 0.25f, 0.25f, "0.250"},
                      SetCase{"range far outside", 3, 1e9f, 1e9f, nullptr},
                      SetCase{"range NaN kept", 2, kNaN, kNaN, nullptr},
                      SetCase{"range -inf kept", 1, -kInf, -kInf, nullptr},
                      SetCase{"bool on", 4, 1.0f, 1.0f, "On"}, SetCase{"bool off", 4, 0.0f, 0.0f, "Off"},
                      SetCase{"bool NaN is off", 4, kNaN, 0.0f, "Off"},
                      SetCase{"option label", 21, 3.0f, 3.0f, "50%"},
                      SetCase{"option last label", 15, 11.0f, 11.0f, "Digital"},
                      SetCase{"last parameter", 22, 1.0f, 1.0f, "Beat"},
                      SetCase{"last parameter at label count", 22, 2.0f, 0.0f, "Free"},
                      SetCase{"option at label count", 21, 4.0f, 0.0f, "Auto"},
                      SetCase{"option far beyond", 15, 1e9f, 0.0f, "None"},
                      SetCase{"option negative", 18, -1.0f, 0.0f, "Full Frame"},
                      SetCase{"option NaN", 19, kNaN, 0.0f, "Alpha (ZykAlpha)"},
                      SetCase{"option +inf", 21, kInf, 0.0f, "Auto"},
                      // Halves and fractions store the index the panel shows.
                      SetCase{"option half rounds up", 18, 0.5f, 1.0f, "Person"},
                      SetCase{"option just below half", 7, 0.49f, 0.0f, "No Motion"},
                      SetCase{"option two and a half", 21, 2.5f, 3.0f, "50%"},
                      SetCase{"option fraction", 15, 4.7f, 5.0f, "Water"},
                      SetCase{"option half past last", 19, 1.5f, 1.0f, "Luma Key"},
                      SetCase{"option negative zero", 18, -0.0f, 0.0f, "Full Frame"}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(Parameters, DisplayNameCopiesAtMostMaxToWriteEndingInANul) {
  const auto& lib = ztest::Plugin();
  char buf[16];
  std::memset(buf, '#', sizeof buf);
  ASSERT_EQ(lib.DisplayName(instance_, 21, buf, 6), FF_SUCCESS);  // "Render Scale"
  EXPECT_EQ(std::string(buf, 7), std::string("Rende\0#", 7));
  EXPECT_EQ(lib.DisplayName(instance_, 21, buf, 0), FF_FAIL);
  EXPECT_EQ(lib.DisplayName(instance_, 99, buf, 8), FF_FAIL);
  EXPECT_EQ(lib.CallU(FF_GET_PARAMETER_DISPLAY_NAME, FFMixedFromPointer(nullptr), instance_), FF_FAIL);
}

TEST_F(Parameters, EventsReportChangedValuesOnce) {
  const auto& lib = ztest::Plugin();
  GetParamEventsStruct count{0, nullptr};
  ASSERT_EQ(lib.CallU(FF_GET_PARAMETER_EVENTS, FFMixedFromPointer(&count), instance_), FF_SUCCESS);
  EXPECT_EQ(count.numEvents, 0u) << "a new instance has nothing to announce";
  lib.SetFloat(instance_, 2, 0.9f);
  lib.SetFloat(instance_, 17, 0.1f);
  ParamEventStruct events[4] = {};
  GetParamEventsStruct query{4, events};
  ASSERT_EQ(lib.CallU(FF_GET_PARAMETER_EVENTS, FFMixedFromPointer(&query), instance_), FF_SUCCESS);
  ASSERT_EQ(query.numEvents, 2u);
  EXPECT_EQ(events[0].ParameterNumber, 2u);
  EXPECT_EQ(events[1].ParameterNumber, 17u);
  EXPECT_EQ(events[0].eventFlags, FF_EVENT_FLAG_VALUE);
  GetParamEventsStruct again{0, nullptr};
  lib.CallU(FF_GET_PARAMETER_EVENTS, FFMixedFromPointer(&again), instance_);
  EXPECT_EQ(again.numEvents, 0u);
}

TEST_F(Parameters, TextSentToANumberParameterIsTakenAsItsBits) {
  // Hosts send floats as raw bits; no parameter here is text, so a pointer's low
  // bits land as some float, which must not crash anything that reads it later.
  const auto& lib = ztest::Plugin();
  EXPECT_EQ(lib.SetText(instance_, 15, "Digital"), FF_SUCCESS);
  const float v = lib.GetFloat(instance_, 15);
  EXPECT_TRUE(v == 0.0f || (v >= 0.0f && v < 12.0f));
  EXPECT_FALSE(lib.DisplayText(instance_, 15).empty());
}

}  // namespace
