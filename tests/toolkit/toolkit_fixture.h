// Each toolkit test opens the toolkit, watches dialogs and closes it again.
#ifndef TESTS_TOOLKIT_FIXTURE_H
#define TESTS_TOOLKIT_FIXTURE_H

#include <gtest/gtest.h>

#include "toolkit/cd.h"
#include "toolkit/iup.h"
#include "toolkit/test_driver.h"

class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IupOpen(nullptr, nullptr);
    iupTestStart();
  }
  void TearDown() override { IupClose(); }
};

#endif
