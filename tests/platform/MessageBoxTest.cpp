// The message box seam: handlers take over every box, in order.
#include <gtest/gtest.h>

#include <cstdlib>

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

TEST(MessageBox, WithNoDisplayAtAllShowMessageBoxWritesToStandardError) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  ::testing::internal::CaptureStderr();
  ShowMessageBox("Unsupported file version.", "Warning");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: Unsupported file version.\n");
}

// A program that is ending shows no more boxes, display or not: they would
// keep it from ending. (Each test runs in a process of its own.)
TEST(MessageBox, OnceEndingBoxesGoToStandardError) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "needs an X display (scripts/test.sh runs Xvfb)";
  EndMessageBoxes();
  ::testing::internal::CaptureStderr();
  ShowMessageBox("Error setting pixel format.", "SetPixelFormat");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "SetPixelFormat: Error setting pixel format.\n");
}

}  // namespace
