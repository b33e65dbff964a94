// What a host reads before it makes anything: the description and capabilities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "plugin/Thumbnail.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Compares the description as GetInfo decodes it; NameFieldsAreFixedWidthAndFilled looks at the
// raw bytes behind it.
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
  // The answer is a pointer to a structure the plug-in keeps; the test only reads it and frees
  // nothing.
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
  // The four characters fill the whole field and leave no room for a nul, so the bytes are
  // compared by count and not as a C string.
  EXPECT_EQ(std::memcmp(info->PluginUniqueID, "ZT31", 4), 0);
  // 15 characters and one unused byte in a 16-byte field.
  EXPECT_EQ(std::memcmp(info->PluginName, "Zyki Tessaglide", 15), 0);
  EXPECT_EQ(info->PluginName[15], '\0');
}

struct CapabilityCase {
  FFUInt32 code;
  // An integer and not a bool, because some capabilities answer with a count and others with
  // FF_TRUE or FF_FALSE.
  FFUInt32 expected;
};

class Capabilities : public ::testing::TestWithParam<CapabilityCase> {};

TEST_P(Capabilities, Answer) {
  EXPECT_EQ(ztest::Plugin().Capability(GetParam().code), GetParam().expected) << "capability " << GetParam().code;
}

// A minimum and a maximum of 1 together mean exactly one input. The plain numbers 0, 15 and 9999
// must be answered FF_FALSE.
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
  // FAIL() only returns from the lambda, but it still marks the running test as failed. The
  // parameter count asked next gives the plug-in a call during which it could log.
  lib.SetLogCallback([](const char*) { FAIL() << "the plug-in never logs to the host"; });
  EXPECT_EQ(lib.NumParameters(), 23u);
  // Leaves null registered, so later tests in this process do not run with the failing callback.
  lib.SetLogCallback(nullptr);
}

// The host's effect browser asks for the thumbnail as the interface says: once
// without a buffer for the size, then with a buffer of exactly that size.
class Thumbnail : public ::testing::Test {
 protected:
  // The plug-in answers by writing into *s. The instance defaults to null because a host may ask
  // before it has made one.
  static FFUInt32 Ask(GetThumbnailStruct* s, FFInstanceID who = nullptr) {
    return ztest::Plugin().CallU(FF_GET_THUMBNAIL, FFMixedFromPointer(s), who);
  }
};

TEST_F(Thumbnail, SizeFirstThenThePictureAndNothingPastIt) {
  // A null buffer makes this the size question; width and height are filled in by the call.
  GetThumbnailStruct size{0, 0, nullptr};
  ASSERT_EQ(Ask(&size), FF_SUCCESS);
  ASSERT_GT(size.width, 0u);
  ASSERT_GT(size.height, 0u);
  EXPECT_LE(size.width, 512u);  // a tile in a browser, not a frame
  EXPECT_EQ(size.width, kThumbnailWidth);
  EXPECT_EQ(size.height, kThumbnailHeight);

  // Starting from size_t keeps the product out of 32-bit arithmetic. Four bytes per pixel.
  const size_t bytes = size_t{size.width} * size.height * 4;
  const size_t guard = 256;
  // The extra 256 bytes keep the 0xA5 fill unless the plug-in writes beyond the picture; the loop
  // below reports how far past the end the first changed byte lies.
  std::vector<unsigned char> buffer(bytes + guard, 0xA5);
  GetThumbnailStruct picture{size.width, size.height, buffer.data()};
  ASSERT_EQ(Ask(&picture), FF_SUCCESS);
  EXPECT_EQ(picture.width, size.width);
  EXPECT_EQ(picture.height, size.height);
  for (size_t i = bytes; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xA5) << "byte " << i - bytes << " past it";
  // The one compiled from the generated source the script writes.
  EXPECT_EQ(std::memcmp(buffer.data(), kThumbnailRgba, bytes), 0);

  // A picture: opaque, and neither blank nor one colour nor a plain ramp.
  std::set<uint32_t> colours;
  // The limits start the wrong way round, so the first pixel sets both.
  int darkest = 255, brightest = 0;
  for (size_t i = 0; i < bytes; i += 4) {
    ASSERT_EQ(buffer[i + 3], 255) << "pixel " << i / 4 << " is not opaque";
    // Packs the three colour bytes into one 24-bit key; alpha is left out, having just been
    // checked to be 255.
    colours.insert(buffer[i] | buffer[i + 1] << 8 | buffer[i + 2] << 16);
    // The weights add up to 1000, so luma stays within 0 to 255: white gives 255, and pure red 255
    // * 299 / 1000 = 76.
    const int luma = (buffer[i] * 299 + buffer[i + 1] * 587 + buffer[i + 2] * 114) / 1000;
    darkest = std::min(darkest, luma);
    brightest = std::max(brightest, luma);
  }
  EXPECT_GE(colours.size(), 16u);
  // 128 is about half of the luma range.
  EXPECT_GE(brightest - darkest, 128) << "too little contrast to read as a picture";
}

TEST_F(Thumbnail, SameAnswerWithAnInstanceNamed) {
  ztest::Context();
  FFInstanceID instance = ztest::Plugin().Instantiate(32, 32);
  // Stops the test before a null instance could reach Ask, where it would only repeat the question
  // without an instance.
  ASSERT_NE(instance, nullptr);
  GetThumbnailStruct size{0, 0, nullptr};
  EXPECT_EQ(Ask(&size, instance), FF_SUCCESS);
  EXPECT_EQ(size.width, kThumbnailWidth);
  EXPECT_EQ(size.height, kThumbnailHeight);
  ztest::Plugin().Deinstantiate(instance);
}

// Here the structure itself is missing; a null buffer inside a structure is the valid size
// question.
TEST_F(Thumbnail, NullPointerFails) { EXPECT_EQ(Ask(nullptr), FF_FAIL); }

}  // namespace
