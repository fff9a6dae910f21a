#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QGuiApplication>
#include <memory>

// A GUI application on the offscreen platform, one per test. A derived
// fixture may give the platform options (a configuration file of screens).
class WithGuiApplication : public testing::Test {
 protected:
  void SetUp() override {
    platform_ = "offscreen" + platformOptions();
    argv_[2] = platform_.data();
    // Qt's own event dispatcher rather than glib's, whose allocator hands
    // memory between threads in ways ThreadSanitizer does not see.
    qputenv("QT_NO_GLIB", "1");
    app_ = std::make_unique<QGuiApplication>(argc_, argv_);
  }
  void TearDown() override {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app_.reset();
  }

  virtual QByteArray platformOptions() const { return {}; }

 private:
  QByteArray platform_;
  int argc_ = 3;
  char name_[16] = "framework_test";
  char option_[16] = "-platform";
  char* argv_[4] = {name_, option_, nullptr, nullptr};
  std::unique_ptr<QGuiApplication> app_;
};
