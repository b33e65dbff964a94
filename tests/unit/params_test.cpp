// Parameter objects: option storage, text copies, display text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ffgl/Params.h"

namespace {

// The host buffer is reassigned after SetText, so a stored pointer instead of a copy would show
// the later text.
TEST(ParamText, CopiesTheHostStringAndTreatsNullAsEmpty) {
  auto p = ffglqs::ParamText::Create("Caption", "start");
  std::string host = "from host";
  p->SetText(host.c_str());
  host = "changed by host later";
  EXPECT_EQ(p->GetText(), "from host");
  p->SetText(nullptr);
  EXPECT_EQ(p->GetText(), "");
  EXPECT_TRUE(p->IsText());
  EXPECT_EQ(p->GetType(), FF_TYPE_TEXT);
}

TEST(ParamOption, IndexIsSafeForAnyStoredValue) {
  auto p = ffglqs::ParamOption::Create("Pick", {"a", "b", "c"}, 2);
  EXPECT_EQ(p->Index(), 2u);
  // Index rounds: 1.4 gives 1. The value 2.6 would round to 3, past the last index 2, so the last
  // label is shown instead.
  p->SetValue(1.4f);
  EXPECT_EQ(p->Index(), 1u);
  EXPECT_EQ(p->DisplayText(), "b");
  p->SetValue(2.6f);  // below the count: stored as sent, shown as the last label
  EXPECT_EQ(p->DisplayText(), "c");
  p->SetValue(std::numeric_limits<float>::quiet_NaN());
  // A NaN is stored as 0, so it never reaches the rounding.
  EXPECT_EQ(p->GetValue(), 0.0f);
  EXPECT_EQ(p->ElementName(3), nullptr);
}

// An out-of-range default falls back to the first label; 7 with two labels gives 0, not the last
// index 1.
TEST(ParamOption, DefaultBeyondTheLabelsIsZero) {
  auto p = ffglqs::ParamOption::Create("Pick", {"a", "b"}, 7);
  EXPECT_EQ(p->GetValue(), 0.0f);
}

TEST(ParamTrigger, IsAnEventHoldingZeroOrOne) {
  auto p = ffglqs::ParamTrigger::Create("Hit");
  EXPECT_EQ(p->GetType(), FF_TYPE_EVENT);
  p->SetValue(0.9f);
  EXPECT_EQ(p->GetValue(), 1.0f);
  p->SetValue(0.2f);
  EXPECT_EQ(p->GetValue(), 0.0f);
}

}  // namespace
