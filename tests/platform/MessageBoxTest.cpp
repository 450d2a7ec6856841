// The message box seam: handlers take over every box, in order.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

TEST(MessageBox, RecorderSeesEveryBoxInOrderAndRestoresThePrevious) {
  TMessageRecorder outer;
  {
    TMessageRecorder inner;
    ShowMessageBox("one", "A");
    ShowMessageBox("two", "B");
    EXPECT_EQ(inner.Messages, (std::vector<TMessage>{{"one", "A"}, {"two", "B"}}));
  }
  ShowMessageBox("three", "C");
  EXPECT_EQ(outer.Messages, (std::vector<TMessage>{{"three", "C"}}));
}

TEST(MessageBox, WithoutADisplayTheBoxGoesToStandardError) {
  ::testing::internal::CaptureStderr();
  MessageBoxToStandardError("Unsupported file version.", "Warning");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: Unsupported file version.\n");
}

}  // namespace
