/*
 * Moves the signal connections from the old window to the new one when the target changes.
 */
#include "QuickWindowProperties.h"

namespace QuickToolkit {

QuickWindowProperties::QuickWindowProperties(QObject* parent) : QObject(parent) {}

void QuickWindowProperties::setTarget(QQuickWindow* target) {
  if (target == target_) return;
  // From here on the old window's moves no longer raise geometryChanged here.
  if (target_ != nullptr) QObject::disconnect(target_, nullptr, this, nullptr);
  target_ = target;
  if (target_ != nullptr) {
    // A change of both x and width emits geometryChanged twice.
    connect(target_, &QWindow::xChanged, this, &QuickWindowProperties::geometryChanged);
    connect(target_, &QWindow::yChanged, this, &QuickWindowProperties::geometryChanged);
    connect(target_, &QWindow::widthChanged, this, &QuickWindowProperties::geometryChanged);
    connect(target_, &QWindow::heightChanged, this, &QuickWindowProperties::geometryChanged);
  }
  emit targetChanged();
}

}  // namespace QuickToolkit
