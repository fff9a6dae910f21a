#pragma once
// The whole control panel on the rig: the application class, the main nib
// with its delegate, launched on virtual time. Terminating is recorded, and
// carried out by the test as the clock's driver.

#include <AppKit/NSButton.h>
#include <AppKit/NSColor.h>
#include <AppKit/NSFont.h>
#include <AppKit/NSMatrix.h>
#include <AppKit/NSPopUpButton.h>
#include <AppKit/NSTabViewItem.h>
#include <AppKit/NSTextField.h>
#include <AppKit/NSWindow.h>
#include <Foundation/NSMutableArray.h>

#include <string>
#include <vector>

#include "CUSBApplication.h"
#include "ControlPanelRig.h"
#include "DJ7AudioView.h"
#include "TK3View.h"
#include "TK5XView.h"
#include "TK5YView.h"
#include "TK7ZView.h"
#include "TK9XView.h"
#include "USBControlPanelApp.h"
#include "USBControlPanelAppDelegate.h"

namespace cptest {

class RecordingPanelApp final : public USBControlPanelApp {
 public:
  void terminate(id) override { ++terminations; }
  int terminations = 0;
};

class PanelTest : public ControlPanelTest {
 protected:
  void SetUp() override {
    ControlPanelTest::SetUp();
    panelApp = new RecordingPanelApp;
    app = panelApp;
  }
  void TearDown() override {
    // As the clock's driver: closing the ports joins their send threads.
    if (delegate != nullptr) delegate->release();
    ControlPanelTest::TearDown();
  }
  // Launches and waits until every request of the start-up is answered.
  void launch() {
    delegate = USBControlPanelAppDelegate::LoadMainNib(app);
    advancingAround([&] { app->finishLaunching(); });
    runMainLoopUntil([&] { return engine()->PendingRequests().empty(); });
  }
  CUSBApplication* engine() const { return delegate->m_pUSBApplication; }
  std::vector<std::string> tabLabels() const {
    std::vector<std::string> labels;
    for (NSInteger i = 0; i < delegate->tabView->numberOfTabViewItems(); ++i)
      labels.push_back(delegate->tabView->tabViewItemAtIndex(i)->labelText());
    return labels;
  }
  template <class View>
  View* controller(unsigned n) const {
    return dynamic_cast<View*>(delegate->aDevices->objectAtIndex(n));
  }

  RecordingPanelApp* panelApp = nullptr;
  USBControlPanelAppDelegate* delegate = nullptr;
};

}  // namespace cptest
