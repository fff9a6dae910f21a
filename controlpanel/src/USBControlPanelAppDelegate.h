#pragma once
// The application delegate: owns the engine and the device view controllers,
// builds one tab per device and keeps the views in step with the devices.
// Main thread only.

#include <AppKit/NSApplication.h>
#include <AppKit/NSTabView.h>
#include <Foundation/NSObject.h>

class CUSBApplication;
class LM2VView;
class NSMutableArray;
class NSTextField;
class NSView;
class NSWindow;
class TK5XView;
class TKViewController;

class USBControlPanelAppDelegate final : public NSObject,
                                         public NSApplicationDelegate,
                                         public NSTabViewDelegate {
 public:
  // The main nib: the window with its tab view, panes, lines and OK button
  // for a new delegate, which becomes the application's delegate. One
  // reference for the caller.
  static USBControlPanelAppDelegate* LoadMainNib(NSApplication* application);

  BOOL applicationShouldTerminateAfterLastWindowClosed(NSApplication* sender) override;
  void applicationDidFinishLaunching(id notification) override;
  void applicationWillTerminate(id notification) override;

  void deviceChange();
  void parameterChange();
  void bulkEvent();
  void setPMState(int value, int devIndex);
  void setALState(int value, int devIndex);
  void setALMode(int value, int devIndex);
  // row: the selected row of the USB mode group; nothing while the audio runs.
  void setSSMode(int row, int devIndex);
  void setSRMode(int value, int devIndex);
  void setCSMode(int value, int devIndex);
  void updateTabs();
  void updateView();
  void setMixableMode();
  void clickedOKButton(id sender);

  // Outlets.
  NSWindow* window = nullptr;
  NSTabView* tabView = nullptr;
  NSTextField* text_version = nullptr;
  NSTextField* text_copyright = nullptr;
  NSView* extraTK5XView = nullptr;
  NSView* extraLM2VView = nullptr;
  // Owned.
  TK5XView* tk5XViewController = nullptr;
  LM2VView* lm2VViewController = nullptr;
  CUSBApplication* m_pUSBApplication = nullptr;
  NSMutableArray* aDevices = nullptr;

 private:
  ~USBControlPanelAppDelegate() override;
  // The controller at index of aDevices, or null.
  TKViewController* controllerAt(unsigned index) const;
  void removeSharedPanes();
};
