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

NSWindow::NSWindow(NSRect contentRect) : m_frame(contentRect) {
  auto* content = new NSView(NSMakeRect(0, 0, contentRect.size.width, contentRect.size.height));
  setContentView(content);
  content->release();
  NSApplication::sharedApplication()->addWindow(this);
}

NSWindow::~NSWindow() {
  if (NSApp != nullptr) NSApp->removeWindow(this);
  m_renderer.reset();
  if (m_contentView != nullptr) m_contentView->release();
}

void NSWindow::setContentView(NSView* view) {
  ns_assign(m_contentView, view);
  NSView::structureChanged();
}

void NSWindow::setTitle(NSString* title) {
  m_title = title != nullptr ? title->UTF8String() : "";
  NSView::changed();
}

void NSWindow::center() {
  const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
                              ? QGuiApplication::primaryScreen()
                              : nullptr;
  const CGFloat width = screen != nullptr ? screen->availableSize().width() : kScreenWidth;
  const CGFloat height = screen != nullptr ? screen->availableSize().height() : kScreenHeight;
  m_frame.origin.x = (width - m_frame.size.width) / 2;
  m_frame.origin.y = (height - m_frame.size.height) / 2;
}

void NSWindow::makeKeyAndOrderFront(id) {
  m_visible = YES;
  if (m_renderer == nullptr && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
    m_renderer = std::make_unique<platform::appkit::QtWindowRenderer>(this);
  if (m_renderer != nullptr) m_renderer->show();
}

void NSWindow::performClose(id) {
  if (!m_visible) return;
  if (m_delegate != nullptr && !m_delegate->windowShouldClose(this)) return;
  close();
}

void NSWindow::close() {
  if (!m_visible) return;
  m_visible = NO;
  if (m_renderer != nullptr) m_renderer->hide();
  NSApplication::sharedApplication()->windowDidClose(this);
}

void NSWindow::update() {
  if (m_renderer != nullptr && m_visible) m_renderer->update();
}
