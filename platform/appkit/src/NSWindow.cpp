/*
 * Runs a window's life: it registers with the application, shows itself through a Qt renderer when
 * there is one, and reports its closing. makeKeyAndOrderFront creates the renderer, update reaches
 * it only while the window is visible, and close hides it but keeps it for the next showing.
 * performClose asks the delegate before it calls close.
 */
#include <AppKit/NSApplication.h>
#include <AppKit/NSWindow.h>
#include <Foundation/NSString.h>
#include <PlatformAppKit/QtWindowRenderer.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

namespace {

// The screen a window is centred on when nothing is drawn.
constexpr CGFloat kScreenWidth = 1440;
constexpr CGFloat kScreenHeight = 900;

}  // namespace

NSWindow::NSWindow(NSRect contentRect) : frame_(contentRect) {
  auto* content = new NSView(NSMakeRect(0, 0, contentRect.size.width, contentRect.size.height));
  setContentView(content);
  // setContentView holds a reference of its own.
  content->release();
  NSApplication::sharedApplication()->addWindow(this);
}

NSWindow::~NSWindow() {
  if (NSApp != nullptr) NSApp->removeWindow(this);
  // The renderer keeps pointers to the window and its views, so it goes before the content view.
  renderer_.reset();
  if (contentView_ != nullptr) contentView_->release();
}

void NSWindow::setContentView(NSView* view) {
  ns_assign(contentView_, view);
  NSView::structureChanged();
}

void NSWindow::setTitle(NSString* title) {
  title_ = title != nullptr ? title->UTF8String() : "";
  NSView::changed();
}

void NSWindow::center() {
  const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
                              ? QGuiApplication::primaryScreen()
                              : nullptr;
  const CGFloat width = screen != nullptr ? screen->availableSize().width() : kScreenWidth;
  const CGFloat height = screen != nullptr ? screen->availableSize().height() : kScreenHeight;
  // A window 400 wide on the default screen gets (1440 - 400) / 2 = 520.
  frame_.origin.x = (width - frame_.size.width) / 2;
  frame_.origin.y = (height - frame_.size.height) / 2;
}

void NSWindow::makeKeyAndOrderFront(id) {
  visible_ = YES;
  // Qt Widgets need a QApplication; without one the window only counts as visible.
  if (renderer_ == nullptr && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
    renderer_ = std::make_unique<platform::appkit::QtWindowRenderer>(this);
  if (renderer_ != nullptr) renderer_->show();
}

void NSWindow::performClose(id) {
  if (!visible_) return;
  if (delegate_ != nullptr && !delegate_->windowShouldClose(this)) return;
  close();
}

void NSWindow::close() {
  if (!visible_) return;
  // Cleared before windowDidClose, which looks for windows still visible.
  visible_ = NO;
  if (renderer_ != nullptr) renderer_->hide();
  NSApplication::sharedApplication()->windowDidClose(this);
}

void NSWindow::update() {
  if (renderer_ != nullptr && visible_) renderer_->update();
}
