#include <AppKit/NSView.h>
#include <AppKit/NSWindow.h>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<uint64_t> g_changes{0};
std::atomic<uint64_t> g_structure{0};

}  // namespace

NSView::NSView(NSRect frame) : m_frame(frame) {}

NSView::~NSView() {
  for (NSView* view : m_subviews) {
    view->m_superview = nullptr;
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
  m_frame = frame;
  structureChanged();
}

void NSView::addSubview(NSView* view) {
  if (view == nullptr || view == this) return;
  view->retain();
  view->removeFromSuperview();
  view->m_superview = this;
  m_subviews.push_back(view);
  structureChanged();
}

void NSView::removeFromSuperview() {
  NSView* superview = m_superview;
  if (superview == nullptr) return;
  m_superview = nullptr;
  std::erase(superview->m_subviews, this);
  structureChanged();
  release();
}

void NSView::setHidden(BOOL hidden) {
  if (m_hidden == hidden) return;
  m_hidden = hidden;
  changed();
}
