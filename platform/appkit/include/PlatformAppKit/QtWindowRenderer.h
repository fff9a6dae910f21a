#pragma once
// Draws a window's view tree with Qt Widgets, and turns what the user does
// on screen into the views' own clicks and selections. The window's content
// is rebuilt when the view tree changes, updated in place otherwise; the
// window itself stays, as a window on a real display does. Not a platform
// API: ours.

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>

class NSView;
class NSWindow;

namespace platform::appkit {

class QtWindowRenderer {
 public:
  explicit QtWindowRenderer(NSWindow* window);
  ~QtWindowRenderer();
  QtWindowRenderer(const QtWindowRenderer&) = delete;
  QtWindowRenderer& operator=(const QtWindowRenderer&) = delete;

  void show();
  void hide();
  // Brings the widgets up to date with the views.
  void update();
  // The top widget: the window on screen.
  QWidget* widget() const { return top_.get(); }

 private:
  void rebuild();
  QWidget* build(NSView* view, QWidget* parent);
  void refresh(NSView* view, QWidget* widget);

  NSWindow* window_;
  std::unique_ptr<QObject> closeFilter_;  // outlives top_
  std::unique_ptr<QWidget> top_;
  QPointer<QWidget> content_;  // top_'s child
  std::map<NSView*, QPointer<QWidget>> widgets_;
  uint64_t builtAt_ = UINT64_MAX;
  uint64_t refreshedAt_ = UINT64_MAX;
  bool updating_ = false;
};

}  // namespace platform::appkit
