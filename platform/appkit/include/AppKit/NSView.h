#pragma once
// A rectangle of the window with its subviews, which it holds a reference on.

#include <AppKit/NSGeometry.h>
#include <Foundation/NSObject.h>

#include <cstdint>
#include <vector>

class NSWindow;

class NSView : public NSObject {
 public:
  explicit NSView(NSRect frame = NSMakeRect(0, 0, 0, 0));

  NSRect frame() const { return frame_; }
  void setFrame(NSRect frame);
  NSView* superview() const { return superview_; }
  const std::vector<NSView*>& subviews() const { return subviews_; }
  void addSubview(NSView* view);
  void removeFromSuperview();
  BOOL isHidden() const { return hidden_; }
  void setHidden(BOOL hidden);

  // Counts every change of the view tree below the window and of what the
  // views show, so a renderer knows when to draw again. Not an AppKit name.
  static uint64_t changeCount();
  // Counts only the changes of the tree itself: views and tabs added or removed.
  static uint64_t structureCount();

 protected:
  ~NSView() override;
  static void changed();
  static void structureChanged();

 private:
  friend class NSWindow;  // tells of its own changes
  NSRect frame_;
  NSView* superview_ = nullptr;
  std::vector<NSView*> subviews_;
  BOOL hidden_ = NO;
};
