#pragma once
// A failure is the Failure raised and its line on stderr; tests expect both at once.
#include <string>

#include <gtest/gtest.h>

#include "platform/errors.h"

/// Expects `action` to raise a Failure with `message` and to write nothing to stderr but
/// its "** FAILURE: " line.
template <typename Action>
void expectFailure(Action&& action, const std::string& message) {
  testing::internal::CaptureStderr();
  try {
    action();
    ADD_FAILURE() << "no failure raised";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.message(), message);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "** FAILURE: " + message + "\n");
}
