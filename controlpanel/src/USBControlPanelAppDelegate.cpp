/*
 * Builds the main window and keeps its tabs, switches and shared panes in step with the USB
 * engine. LoadMainNib makes the window; applicationDidFinishLaunching then creates the engine and
 * the controller array, which updateTabs fills with a controller per supported device. On an event
 * the engine is asked first, and the views are then rebuilt or refreshed from what it holds. The
 * setters go the other way and pass a value to the engine for one device index.
 * applicationWillTerminate ends the engine and drops the array.
 */
#include "USBControlPanelAppDelegate.h"

#include <AppKit/NSButton.h>
#include <AppKit/NSFont.h>
#include <AppKit/NSTabViewItem.h>
#include <AppKit/NSTextField.h>
#include <AppKit/NSWindow.h>
#include <Foundation/NSMutableArray.h>
#include <Foundation/NSString.h>

#include <string_view>

#include "CUSBApplication.h"
#include "DJ7AudioView.h"
#include "LM2VView.h"
#include "NibControls.h"
#include "ProductIdTables.h"
#include "TK3View.h"
#include "TK5XView.h"
#include "TK5YView.h"
#include "TK7ZView.h"
#include "TK9XView.h"

namespace {

// A controller of the class for device index, or null when it cannot be made.
template <class View>
View* MakeController(int index, USBControlPanelAppDelegate* owner, const char* nibName) {
  auto* controller = new View;
  controller->initWithNibName(NSString::stringWithUTF8String(nibName), nullptr, index, owner);
  // Asking for the view makes the controller load it. On success the caller takes over the
  // reference from new; on failure it is given up here.
  if (controller->view() == nullptr) {
    controller->release();
    return nullptr;
  }
  return controller;
}

// An id that matches no table gives null, and updateTabs then skips the device.
TKViewController* MakeDeviceController(uint16_t productId, int index,
                                       USBControlPanelAppDelegate* owner) {
  if (IsModelIn(TK7ZViewModelID, productId))
    return MakeController<TK7ZView>(index, owner, "TK7ZView");
  if (productId == TK3ModelID) return MakeController<TK3View>(index, owner, "TK3View");
  if (productId == TK5YModelID) return MakeController<TK5YView>(index, owner, "TK5YView");
  if (IsModelIn(DJ7AudioViewModelID, productId))
    return MakeController<DJ7AudioView>(index, owner, "DJ7AudioView");
  if (productId == TK9XModelID) return MakeController<TK9XView>(index, owner, "TK9XView");
  return nullptr;
}

}  // namespace

USBControlPanelAppDelegate* USBControlPanelAppDelegate::LoadMainNib(NSApplication* application) {
  auto* delegate = new USBControlPanelAppDelegate;
  auto* window = new NSWindow(NSMakeRect(0, 0, 480, 380));
  window->setTitle(NSString::stringWithUTF8String("Velmor USB Control Panel"));
  NSView* content = window->contentView();

  auto* tabs = new NSTabView(NSMakeRect(10, 170, 460, 200));
  // This item stays for the life of the window: updateTabs inserts device tabs in front of it and
  // stops removing when it is the last one left.
  auto* item = new NSTabViewItem(NSString::stringWithUTF8String("None"));
  item->setLabel(NSString::stringWithUTF8String("No device"));
  NSView* none = nib::DeviceView();
  nib::Label(none, NSMakeRect(20, 100, 400, 24), "No Velmor USB audio device is connected.");
  item->setView(none);
  // The tab item keeps the view, so the reference from its creation is dropped; the item, the tab
  // view and the panes below are handled the same way.
  none->release();
  tabs->addTabViewItem(item);
  item->release();
  tabs->setDelegate(delegate);
  content->addSubview(tabs);
  tabs->release();

  // Both panes take the same rectangle, so no more than one may be visible. They start hidden and
  // updateView chooses between them.
  auto* tk5XPane = new NSView(NSMakeRect(10, 100, 460, 64));
  auto* lm2VPane = new NSView(NSMakeRect(10, 100, 460, 64));
  tk5XPane->setHidden(YES);
  lm2VPane->setHidden(YES);
  content->addSubview(tk5XPane);
  content->addSubview(lm2VPane);
  tk5XPane->release();
  lm2VPane->release();

  // The window's creation reference is kept here and released in the destructor; the tab view and
  // the panes live on through its content view.
  delegate->window = window;
  delegate->tabView = tabs;
  delegate->extraTK5XView = tk5XPane;
  delegate->extraLM2VView = lm2VPane;
  delegate->text_version = nib::Label(content, NSMakeRect(10, 60, 340, 20), "");
  delegate->text_copyright = nib::Label(content, NSMakeRect(10, 36, 340, 20), "");
  nib::PushButton(content, NSMakeRect(380, 12, 90, 28), "OK", delegate,
                  ns_selector(&USBControlPanelAppDelegate::clickedOKButton));
  application->setDelegate(delegate);
  return delegate;
}

USBControlPanelAppDelegate::~USBControlPanelAppDelegate() {
  // The application must not keep a pointer to a deleted delegate, but another delegate set in the
  // meantime is left in place.
  if (NSApp != nullptr && NSApp->delegate() == this) NSApp->setDelegate(nullptr);
  // Done before the window is released, because the views being removed sit in panes inside it.
  removeSharedPanes();
  if (m_pUSBApplication != nullptr) m_pUSBApplication->Terminate();
  if (aDevices != nullptr) aDevices->release();
  if (window != nullptr) window->release();
}

BOOL USBControlPanelAppDelegate::applicationShouldTerminateAfterLastWindowClosed(NSApplication*) {
  return YES;
}

void USBControlPanelAppDelegate::applicationDidFinishLaunching(id) {
  // The array and the engine have to exist before updateTabs, which uses both without a test.
  aDevices = new NSMutableArray;
  m_pUSBApplication = new CUSBApplication;
  text_version->setStringValue(
      NSString::stringWithUTF8String(m_pUSBApplication->GetVersionString().c_str()));
  text_copyright->setStringValue(
      NSString::stringWithUTF8String(m_pUSBApplication->GetCopyrightString().c_str()));
  // If Init does not return 0, the "No device" tab remains the only one.
  if (m_pUSBApplication->Init() == 0) updateTabs();
  tabView->selectTabViewItemAtIndex(0);
  window->center();
  window->makeKeyAndOrderFront(this);
}

void USBControlPanelAppDelegate::applicationWillTerminate(id) {
  if (m_pUSBApplication != nullptr) m_pUSBApplication->Terminate();
  // Null keeps the destructor from ending the engine a second time and makes later device,
  // parameter and bulk events do nothing with it.
  m_pUSBApplication = nullptr;
  if (aDevices != nullptr) aDevices->release();
  aDevices = nullptr;
}

// A result other than 0 leaves the tabs as they were, yet the front tab is selected either way.
// Tabs are inserted at index 0, so that is the device listed last.
void USBControlPanelAppDelegate::deviceChange() {
  if (m_pUSBApplication != nullptr && m_pUSBApplication->DeviceChange() == 0) updateTabs();
  tabView->selectTabViewItemAtIndex(0);
}

void USBControlPanelAppDelegate::parameterChange() {
  if (m_pUSBApplication != nullptr && m_pUSBApplication->ParameterChange() == 0) updateView();
}

TKViewController* USBControlPanelAppDelegate::controllerAt(unsigned index) const {
  return aDevices != nullptr ? static_cast<TKViewController*>(aDevices->objectAtIndex(index))
                             : nullptr;
}

// One answer refreshes the controllers of all devices from the values the engine holds, since the
// kind does not say which device answered.
void USBControlPanelAppDelegate::bulkEvent() {
  if (m_pUSBApplication == nullptr || aDevices == nullptr) return;
  const int kind = m_pUSBApplication->BulkEvent();
  if (kind < 0) return;
  CUSBApplication& engine = *m_pUSBApplication;
  for (unsigned n = 0; n < aDevices->count(); ++n) {
    TKViewController* controller = controllerAt(n);
    // The device index comes from the controller, not from n: the two differ once updateTabs has
    // skipped an unsupported device.
    const int d = controller->getDevIndex();
    // An SR answer touches TK9X views only. With a nonzero CS check the SR check takes the
    // engine's value and its status becomes NO; with a CS check of 0 only the status changes, to
    // YES.
    if (kind == eSRMode) {
      if (auto* tk9x = dynamic_cast<TK9XView*>(controller)) {
        if (tk9x->getCSModeCheck() != 0) {
          tk9x->setSRModeCheck(int(engine.GetSRModeIndex(d)));
          tk9x->setSRModeStatus(NO);
        } else {
          tk9x->setSRModeStatus(YES);
        }
      }
      continue;
    }
    if (auto* tk7z = dynamic_cast<TK7ZView*>(controller)) {
      tk7z->setPMStateCheck(engine.GetPMStateIndex(d) != 0);
    } else if (auto* tk3 = dynamic_cast<TK3View*>(controller)) {
      tk3->setALStateCheck(engine.GetALStateIndex(d) != 0);
    } else if (auto* tk5y = dynamic_cast<TK5YView*>(controller)) {
      tk5y->setALStateCheck(engine.GetALStateIndex(d) != 0);
      tk5y->setALModeCheck(engine.GetALModeIndex(d));
      // Called after both checks are set, so the action runs with the new values.
      tk5y->checkALStateAction(nullptr);
    } else if (auto* dj7 = dynamic_cast<DJ7AudioView*>(controller)) {
      dj7->setSSModeCheck(engine.GetSSModeIndex(d) != 0);
      // The mode just received also decides which shared pane is shown.
      updateView();
    } else if (auto* tk9x = dynamic_cast<TK9XView*>(controller)) {
      const unsigned cs = engine.GetCSModeIndex(d);
      tk9x->setCSModeCheck(int(cs));
      tk9x->setSRModeCheck(int(engine.GetSRModeIndex(d)));
      // The same rule as in the SR branch: the status is YES exactly when CS is 0.
      tk9x->setSRModeStatus(cs == 0);
    }
  }
}

// Like the setters below, it needs the engine, which exists from applicationDidFinishLaunching to
// applicationWillTerminate.
void USBControlPanelAppDelegate::setPMState(int value, int devIndex) {
  m_pUSBApplication->SetPMStateIndex(uint32_t(devIndex), value);
}

void USBControlPanelAppDelegate::setALState(int value, int devIndex) {
  m_pUSBApplication->SetALStateIndex(uint32_t(devIndex), value);
}

void USBControlPanelAppDelegate::setALMode(int value, int devIndex) {
  m_pUSBApplication->SetALModeIndex(uint32_t(devIndex), value);
}

void USBControlPanelAppDelegate::setSSMode(int row, int devIndex) {
  // While audio is active the choice is not sent. The value is the reverse of the row: row 0 sends
  // 1, any other row 0.
  if (!m_pUSBApplication->IsAudioActive(uint32_t(devIndex)))
    m_pUSBApplication->SetSSModeIndex(uint32_t(devIndex), row == 0 ? 1 : 0);
}

void USBControlPanelAppDelegate::setSRMode(int value, int devIndex) {
  m_pUSBApplication->SetSRModeIndex(uint32_t(devIndex), value);
}

void USBControlPanelAppDelegate::setCSMode(int value, int devIndex) {
  m_pUSBApplication->SetCSModeIndex(uint32_t(devIndex), value);
}

// Each view leaves its pane before its controller is released. The null pointers let updateTabs
// make new controllers, with an index that fits the new device list.
void USBControlPanelAppDelegate::removeSharedPanes() {
  if (lm2VViewController != nullptr) {
    if (lm2VViewController->view() != nullptr) lm2VViewController->view()->removeFromSuperview();
    lm2VViewController->release();
    lm2VViewController = nullptr;
  }
  if (tk5XViewController != nullptr) {
    if (tk5XViewController->view() != nullptr) tk5XViewController->view()->removeFromSuperview();
    tk5XViewController->release();
    tk5XViewController = nullptr;
  }
}

void USBControlPanelAppDelegate::updateTabs() {
  // Controllers carry device indices from the old list, so all of them are replaced, not only
  // those of devices that changed.
  aDevices->removeAllObjects();
  while (tabView->numberOfTabViewItems() > 1)
    tabView->removeTabViewItem(tabView->tabViewItemAtIndex(0));
  removeSharedPanes();

  const unsigned count = m_pUSBApplication->GetDeviceNum();
  // Only a count of exactly three gets the small font; two or four devices get the normal one. The
  // count includes devices that end up without a tab.
  tabView->setFont(NSFont::systemFontOfSize(count == 3 ? NSFont::smallSystemFontSize()
                                                       : NSFont::systemFontSize()));
  for (unsigned i = 0; i < count; ++i) {
    const auto productId = uint16_t(m_pUSBApplication->GetDeviceModelID(i));
    TKViewController* controller = MakeDeviceController(productId, int(i), this);
    // A skipped device leaves a gap: if device 1 of 0, 1 and 2 is unsupported, aDevices holds two
    // controllers, for indices 0 and 2.
    if (controller == nullptr) continue;
    auto* item = new NSTabViewItem(NSString::stringWithUTF8String("TK"));
    item->setLabel(m_pUSBApplication->GetDeviceName(i));
    // The hidden model gets no tab, but its controller still joins aDevices, so updateView,
    // setMixableMode and the OK button reach it.
    if (productId != DJ7AudioHiddenModelID) {
      item->setView(controller->view());
      tabView->insertTabViewItem(item, 0);
    }
    item->release();
    aDevices->addObject(controller);
    controller->release();
    if (IsModelIn(DJ7AudioViewModelID, productId)) {
      // The first DJ7 audio device brings in the shared panes' controllers, made with its index;
      // further ones reuse them.
      if (tk5XViewController == nullptr) {
        tk5XViewController = MakeController<TK5XView>(int(i), this, "TK5XView");
        if (tk5XViewController != nullptr) extraTK5XView->addSubview(tk5XViewController->view());
      }
      if (lm2VViewController == nullptr) {
        lm2VViewController = MakeController<LM2VView>(int(i), this, "LM2VView");
        if (lm2VViewController != nullptr) extraLM2VView->addSubview(lm2VViewController->view());
      }
    }
  }
  if (tk5XViewController != nullptr) updateView();
}

void USBControlPanelAppDelegate::updateView() {
  if (m_pUSBApplication == nullptr || aDevices == nullptr) return;
  bool unmixable = false;
  bool unmixableIdle = false;
  bool superSpeedNote = false;
  for (unsigned n = 0; n < aDevices->count(); ++n) {
    auto* dj7 = dynamic_cast<DJ7AudioView*>(controllerAt(n));
    if (dj7 == nullptr) continue;
    const auto d = uint32_t(dj7->getDevIndex());
    const bool active = m_pUSBApplication->IsAudioActive(d);
    dj7->setButtonStatus(!active);
    dj7->setTextStatus(!active);
    if (m_pUSBApplication->IsUnmixable(d)) {
      unmixable = true;
      // One idle unmixable device is enough. With device 0 unmixable and active and device 1
      // unmixable and idle, the pane is shown and its button status is on.
      unmixableIdle = unmixableIdle || !active;
    }
    if (m_pUSBApplication->GetSSModeIndex(d) != 0 && !m_pUSBApplication->IsSS(d))
      superSpeedNote = true;
  }
  // The unmixable pane wins: the other one appears only if no device is unmixable and some device
  // has a nonzero SS mode while IsSS is false.
  if (unmixable) {
    extraTK5XView->setHidden(NO);
    extraLM2VView->setHidden(YES);
    if (tk5XViewController != nullptr) tk5XViewController->setButtonStatus(unmixableIdle);
  } else {
    extraTK5XView->setHidden(YES);
    extraLM2VView->setHidden(!superSpeedNote);
  }
}

void USBControlPanelAppDelegate::setMixableMode() {
  for (unsigned n = 0; n < aDevices->count(); ++n) {
    auto* dj7 = dynamic_cast<DJ7AudioView*>(controllerAt(n));
    if (dj7 == nullptr) continue;
    const auto d = uint32_t(dj7->getDevIndex());
    // The same condition that turns on the pane's button status in updateView, so active devices
    // are passed over.
    if (m_pUSBApplication->IsUnmixable(d) && !m_pUSBApplication->IsAudioActive(d))
      m_pUSBApplication->SetMixableMode(d);
  }
}

void USBControlPanelAppDelegate::clickedOKButton(id) {
  if (aDevices != nullptr) {
    // The controllers go first, because terminating leads to applicationWillTerminate, which
    // releases them and ends the engine.
    for (unsigned n = 0; n < aDevices->count(); ++n) controllerAt(n)->clickedOKButton(this);
  }
  NSApplication::sharedApplication()->terminate(this);
}
