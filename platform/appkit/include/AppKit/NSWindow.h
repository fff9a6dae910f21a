#pragma once
// A window with its content view. When the process has a Qt application,
// ordering the window front shows it on screen, drawn with Qt Widgets; a
// close asked for by the window system (its close button, the window
// manager) is a performClose.

#include <AppKit/NSView.h>

#include <memory>
#include <string>

class NSString;
class NSWindow;

class NSWindowDelegate {
 public:
  virtual ~NSWindowDelegate() = default;
  virtual BOOL windowShouldClose(NSWindow* /*sender*/) { return YES; }
};

namespace platform::appkit {
class QtWindowRenderer;
}

class NSWindow final : public NSObject {
 public:
  explicit NSWindow(NSRect contentRect);

  NSView* contentView() const { return contentView_; }
  void setContentView(NSView* view);
  NSWindowDelegate* delegate() const { return delegate_; }
  void setDelegate(NSWindowDelegate* delegate) { delegate_ = delegate; }
  void setTitle(NSString* title);
  const std::string& title() const { return title_; }
  NSRect frame() const { return frame_; }
  // On the main screen: Qt's when there is one.
  void center();
  void makeKeyAndOrderFront(id sender);
  BOOL isVisible() const { return visible_; }
  // As the user closing it: when the delegate agrees, close.
  void performClose(id sender);
  // Hidden, and the application hears of it: after the last window it may
  // terminate.
  void close();
  // Brings what is on screen up to date with the views.
  void update();

  // What the window shows, drawn now; null without a Qt application. Not an
  // AppKit name.
  platform::appkit::QtWindowRenderer* renderer() const { return renderer_.get(); }

 private:
  ~NSWindow() override;
  NSRect frame_;
  NSView* contentView_ = nullptr;
  NSWindowDelegate* delegate_ = nullptr;  // not retained
  std::string title_;
  BOOL visible_ = NO;
  std::unique_ptr<platform::appkit::QtWindowRenderer> renderer_;
};
