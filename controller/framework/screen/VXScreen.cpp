/*
 * Follows one window and turns its size and platform margins into change signals for QML.
 * Assigning a window or changing its width runs the orientation rule, and a changed orientation
 * also refreshes the margins. The margin getters ask the platform window directly; the cached copy
 * serves only to decide which sides have changed.
 */
#include "VXScreen.h"

#include <qpa/qplatformwindow.h>

#include <QGuiApplication>
#include <QScreen>

VXScreen::VXScreen(QObject* parent) : QObject(parent) {}

QMargins VXScreen::safeAreaMargins() const {
  // A window has no platform handle until its native window is created, so margins read as 0
  // before that.
  if (window_ == nullptr || window_->handle() == nullptr) return {};
  return window_->handle()->safeAreaMargins();
}

void VXScreen::updateSafeAreaMargins() {
  struct Side {
    int (QMargins::*read)() const;
    void (QMargins::*write)(int);
    void (VXScreen::*changed)();
  };
  static constexpr Side kSides[] = {
      {&QMargins::top, &QMargins::setTop, &VXScreen::safeAreaTopMarginChanged},
      {&QMargins::left, &QMargins::setLeft, &VXScreen::safeAreaLeftMarginChanged},
      {&QMargins::bottom, &QMargins::setBottom, &VXScreen::safeAreaBottomMarginChanged},
      {&QMargins::right, &QMargins::setRight, &VXScreen::safeAreaRightMarginChanged},
  };
  const QMargins now = safeAreaMargins();
  // Each side is compared and stored before its signal goes out, so a handler that triggers
  // another update does not see the same change again.
  for (const Side& side : kSides) {
    const int value = (now.*side.read)();
    if (value == (cachedMargins_.*side.read)()) continue;
    (cachedMargins_.*side.write)(value);
    emit(this->*side.changed)();
  }
}

double VXScreen::optimizePointSize(double pointSize, int baseDpi) const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // With 96 dpi and a base of 72, 12 points become 72 / 96 * 12 = 9, while 1 point would become
  // 0.75 and is raised to 1.
  const double dpi = screen != nullptr ? screen->logicalDotsPerInch() : 0.0;
  // A screen that reports no resolution gets the base one: sizes unchanged.
  const double result = dpi > 0.0 ? double(baseDpi) / dpi * pointSize : pointSize;
  return result < 1.0 ? 1.0 : result;
}

void VXScreen::setWindow(QQuickWindow* window) {
  if (window == window_) return;
  window_ = window;
  if (window_ != nullptr) {
    applyOrientationRule();
    // Only width changes re-evaluate; a window assigned earlier keeps its
    // connection and re-evaluates the window stored now.
    connect(
        window_, &QWindow::widthChanged, window_,
        [self = QPointer<VXScreen>(this)] {
          // The connection belongs to the window, which may outlive this object, hence the guarded
          // pointer.
          if (self != nullptr) self->applyOrientationRule();
        },
        Qt::DirectConnection);
  }
  emit windowChanged();
}

void VXScreen::applyOrientationRule() {
  if (window_ == nullptr) return;
  // A square window counts as Landscape. The stored value starts as Uninitialized, so the first
  // window assigned always causes a signal.
  const Orientation now = window_->width() < window_->height() ? Portrait : Landscape;
  if (now == orientation_) return;
  orientation_ = now;
  updateSafeAreaMargins();
  emit orientationChanged();
}
