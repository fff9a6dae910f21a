#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>

// The script engine needs an application object; one per test.
class WithCoreApplication : public testing::Test {
 private:
  int argc_ = 1;
  char name_[16] = "framework_test";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication app_{argc_, argv_};
};
