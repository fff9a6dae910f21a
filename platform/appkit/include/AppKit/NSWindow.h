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

  NSView* contentView() const { return m_contentView; }
  void setContentView(NSView* view);
  NSWindowDelegate* delegate() const { return m_delegate; }
  void setDelegate(NSWindowDelegate* delegate) { m_delegate = delegate; }
  void setTitle(NSString* title);
  const std::string& title() const { return m_title; }
  NSRect frame() const { return m_frame; }
  // On the main screen: Qt's when there is one.
  void center();
  void makeKeyAndOrderFront(id sender);
  BOOL isVisible() const { return m_visible; }
  // As the user closing it: when the delegate agrees, close.
  void performClose(id sender);
  // Hidden, and the application hears of it: after the last window it may
  // terminate.
  void close();
  // Brings what is on screen up to date with the views.
  void update();

  // What the window shows, drawn now; null without a Qt application. Not an
  // AppKit name.
  platform::appkit::QtWindowRenderer* renderer() const { return m_renderer.get(); }

 private:
  ~NSWindow() override;
  NSRect m_frame;
  NSView* m_contentView = nullptr;
  NSWindowDelegate* m_delegate = nullptr;  // not retained
  std::string m_title;
  BOOL m_visible = NO;
  std::unique_ptr<platform::appkit::QtWindowRenderer> m_renderer;
};
