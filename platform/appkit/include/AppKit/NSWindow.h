#pragma once
// A window with its content view. When the process has a Qt application,
// ordering the window front shows it on screen, drawn with Qt Widgets.

#include <AppKit/NSView.h>

#include <memory>
#include <string>

class NSString;

namespace platform::appkit {
class QtWindowRenderer;
}

class NSWindow final : public NSObject {
 public:
  explicit NSWindow(NSRect contentRect);

  NSView* contentView() const { return m_contentView; }
  void setContentView(NSView* view);
  void setTitle(NSString* title);
  const std::string& title() const { return m_title; }
  NSRect frame() const { return m_frame; }
  void center();
  void makeKeyAndOrderFront(id sender);
  BOOL isVisible() const { return m_visible; }
  // As the user closing it: hidden, and the application hears of it.
  void performClose(id sender);
  // Brings what is on screen up to date with the views.
  void update();

  // What the window shows, drawn now; null without a Qt application. Not an
  // AppKit name.
  platform::appkit::QtWindowRenderer* renderer() const { return m_renderer.get(); }

 private:
  ~NSWindow() override;
  NSRect m_frame;
  NSView* m_contentView = nullptr;
  std::string m_title;
  BOOL m_visible = NO;
  std::unique_ptr<platform::appkit::QtWindowRenderer> m_renderer;
};
