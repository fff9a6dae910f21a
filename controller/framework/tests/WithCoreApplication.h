#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>

// The script engine needs an application object; one per test.
class WithCoreApplication : public testing::Test {
 protected:
  // Objects left for deletion by the event loop go before the application.
  ~WithCoreApplication() override {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

 private:
  // Qt's own event dispatcher rather than glib's, whose allocator hands
  // memory between threads in ways ThreadSanitizer does not see.
  const bool withoutGlib_ = qputenv("QT_NO_GLIB", "1");
  int argc_ = 1;
  char name_[16] = "framework_test";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication app_{argc_, argv_};
};
