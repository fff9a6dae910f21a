/*
 * Maintains the tree of views and two process-wide counters that tell when it changed. A superview
 * holds one reference on each subview, while superview_ is a bare pointer back.
 */
#include <AppKit/NSView.h>
#include <AppKit/NSWindow.h>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<uint64_t> g_changes{0};
std::atomic<uint64_t> g_structure{0};

}  // namespace

NSView::NSView(NSRect frame) : frame_(frame) {}

NSView::~NSView() {
  for (NSView* view : subviews_) {
    // A subview retained elsewhere outlives this view and must not point back to it.
    view->superview_ = nullptr;
    view->release();
  }
}

uint64_t NSView::changeCount() {
  return g_changes.load();
}

uint64_t NSView::structureCount() {
  return g_structure.load();
}

void NSView::changed() {
  ++g_changes;
}

void NSView::structureChanged() {
  ++g_structure;
  ++g_changes;
}

void NSView::setFrame(NSRect frame) {
  frame_ = frame;
  structureChanged();
}

void NSView::addSubview(NSView* view) {
  if (view == nullptr || view == this) return;
  // Taken first, since leaving the old superview drops a reference that may be the last.
  view->retain();
  view->removeFromSuperview();
  view->superview_ = this;
  subviews_.push_back(view);
  structureChanged();
}

void NSView::removeFromSuperview() {
  NSView* superview = superview_;
  if (superview == nullptr) return;
  superview_ = nullptr;
  std::erase(superview->subviews_, this);
  structureChanged();
  // Comes last, since it may delete this view.
  release();
}

void NSView::setHidden(BOOL hidden) {
  if (hidden_ == hidden) return;
  hidden_ = hidden;
  changed();
}
