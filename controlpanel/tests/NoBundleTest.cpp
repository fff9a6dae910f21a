/*
 * Checks that the engine and the window cope when start-up finds no bulk client. The fixture
 * supplies virtual time, an autorelease pool and an application object; one test drives the engine
 * alone, the other loads the nib and launches. Both expect a quiet fallback: error codes, null
 * pointers, and a lone "No device" tab that is still alone two virtual seconds later.
 */
#include <AppKit/NSTabView.h>
#include <AppKit/NSTabViewItem.h>
#include <AppKitTesting/MainLoop.h>
#include <Foundation/NSAutoreleasePool.h>
#include <gtest/gtest.h>

#include "CUSBApplication.h"
#include "ControlPanelNibs.h"
#include "TemporaryRoot.h"
#include "USBControlPanelApp.h"
#include "USBControlPanelAppDelegate.h"

namespace {

// A computer without the bulk plug-in installed.
class NoBundleTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::clock::useVirtualClock();
    pool = new NSAutoreleasePool;
    app = new USBControlPanelApp;
  }
  void TearDown() override {
    // Drained while the application object still exists, so what the test autoreleased goes first;
    // the real clock comes back last.
    pool->drain();
    app->release();
    platform::clock::useRealClock();
  }
  TemporaryRoot root;
  NSAutoreleasePool* pool = nullptr;
  NSApplication* app = nullptr;
};

TEST_F(NoBundleTest, TheEngineOutlivesAFailedStartUp) {
  auto* engine = new CUSBApplication;
  EXPECT_EQ(engine->Init(), -1);
  EXPECT_EQ(engine->GetBulkTimerRef(), nullptr);
  EXPECT_EQ(engine->GetTK9XHATimerRef(), nullptr);
  EXPECT_EQ(engine->BulkClient(), nullptr);
  EXPECT_EQ(engine->GetDeviceNum(), 0u);
  EXPECT_EQ(engine->BulkEvent(), -1);
  EXPECT_EQ(engine->GetPMState(0), E_FAIL);
  engine->SetPMStateIndex(0, 1);
  EXPECT_TRUE(engine->PendingRequests().empty());
  EXPECT_EQ(engine->InitBulk(), -1);
  // Gives 0 although Init and InitBulk gave -1, so this result is no sign that start-up worked.
  EXPECT_EQ(engine->InitTK9XHA(), 0);
  EXPECT_EQ(engine->DeviceChange(), -1);
  EXPECT_EQ(engine->ParameterChange(), -1);
  engine->BulkTimerEvent();
  EXPECT_FALSE(engine->IsUnmixable(0));
  engine->SetMixableMode(0);
  engine->Terminate();
}

TEST_F(NoBundleTest, TheWindowShowsNoDeviceTab) {
  RegisterControlPanelNibs();
  USBControlPanelAppDelegate* delegate = USBControlPanelAppDelegate::LoadMainNib(app);
  app->finishLaunching();
  ASSERT_EQ(delegate->tabView->numberOfTabViewItems(), 1);
  EXPECT_EQ(delegate->tabView->tabViewItemAtIndex(0)->labelText(), "No device");
  appkit_testing::runMainLoopFor(2000 * appkit_testing::kMs);
  EXPECT_EQ(delegate->tabView->numberOfTabViewItems(), 1);
  delegate->release();
}

}  // namespace
