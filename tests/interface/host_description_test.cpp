// What a host reads before it makes anything: the description and capabilities.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/TestEnvironment.h"

namespace {

TEST(Description, IdentifiesTheEffect) {
  const auto& lib = ztest::Plugin();
  zhost::PluginDescription d;
  ASSERT_TRUE(lib.GetInfo(&d));
  EXPECT_EQ(d.uniqueId, "ZT31");
  EXPECT_EQ(d.name, "Zyki Tessaglide");
  EXPECT_EQ(d.type, FF_EFFECT);
  EXPECT_EQ(d.apiMajor, 2u);
  EXPECT_EQ(d.apiMinor, 1u);
  EXPECT_EQ(d.pluginMajor, 1u);
  EXPECT_EQ(d.pluginMinor, 0u);
  EXPECT_EQ(d.description, "");
  EXPECT_EQ(d.about, "");
}

TEST(Description, ExtendedInfoHasNoDataBlock) {
  auto* ext = static_cast<const PluginExtendedInfoStruct*>(
      ztest::Plugin().Call(FF_GET_EXTENDED_INFO, FFMixedFromUInt(0)).PointerValue);
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(ext->FreeFrameExtendedDataSize, 0u);
  EXPECT_EQ(ext->FreeFrameExtendedDataBlock, nullptr);
}

TEST(Description, NameFieldsAreFixedWidthAndFilled) {
  auto* info = static_cast<const PluginInfoStruct*>(
      ztest::Plugin().Call(FF_GET_INFO, FFMixedFromUInt(0)).PointerValue);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::memcmp(info->PluginUniqueID, "ZT31", 4), 0);
  // 15 characters and one unused byte in a 16-byte field.
  EXPECT_EQ(std::memcmp(info->PluginName, "Zyki Tessaglide", 15), 0);
  EXPECT_EQ(info->PluginName[15], '\0');
}

struct CapabilityCase {
  FFUInt32 code;
  FFUInt32 expected;
};

class Capabilities : public ::testing::TestWithParam<CapabilityCase> {};

TEST_P(Capabilities, Answer) {
  EXPECT_EQ(ztest::Plugin().Capability(GetParam().code), GetParam().expected) << "capability " << GetParam().code;
}

INSTANTIATE_TEST_SUITE_P(Host, Capabilities,
                         ::testing::Values(CapabilityCase{FF_CAP_SET_TIME, FF_TRUE},
                                           CapabilityCase{FF_CAP_MINIMUM_INPUT_FRAMES, 1},
                                           CapabilityCase{FF_CAP_MAXIMUM_INPUT_FRAMES, 1},
                                           CapabilityCase{FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION, FF_FALSE},
                                           CapabilityCase{0, FF_FALSE}, CapabilityCase{15, FF_FALSE},
                                           CapabilityCase{9999, FF_FALSE}));

TEST(Description, SetLogCallbackIsExportedAndHarmless) {
  const auto& lib = ztest::Plugin();
  ASSERT_TRUE(lib.HasSetLogCallback());
  lib.SetLogCallback(nullptr);
  lib.SetLogCallback([](const char*) { FAIL() << "the plug-in never logs to the host"; });
  EXPECT_EQ(lib.NumParameters(), 22u);
  lib.SetLogCallback(nullptr);
}

}  // namespace
