#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>

// An application object for one test: a GUI one on the offscreen platform,
// or a plain core one where a test needs it to be no GUI application.
template <class Application>
class WithApplication : public testing::Test {
 protected:
  WithApplication() : app_(std::make_unique<Application>(argc_, argv_)) {}

  // Objects left for deletion by the event loop go before the application.
  ~WithApplication() override {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

 private:
  // Qt's own event dispatcher rather than glib's, whose allocator hands
  // memory between threads in ways ThreadSanitizer does not see.
  const bool withoutGlib_ = qputenv("QT_NO_GLIB", "1");
  int argc_ = 3;
  char name_[24] = "quicktoolkit_test";
  char option_[16] = "-platform";
  char platform_[16] = "offscreen";
  char* argv_[4] = {name_, option_, platform_, nullptr};
  std::unique_ptr<Application> app_;
};

using WithGuiApplication = WithApplication<QGuiApplication>;
using WithCoreApplication = WithApplication<QCoreApplication>;
