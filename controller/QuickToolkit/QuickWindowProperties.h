/*
 * Gives QML a window's position, size and frame margins as properties. Reads go straight to the
 * window and nothing is cached; without a window they give empty values. setTarget links the
 * window's geometry signals to geometryChanged.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>

namespace QuickToolkit {

// Observes a window's geometry and frame. The window is not owned; it is
// guarded, so a destroyed target reads as no target.
class QuickWindowProperties : public QObject {
  Q_OBJECT
  Q_PROPERTY(QQuickWindow* target READ target WRITE setTarget NOTIFY targetChanged)
  Q_PROPERTY(QRect geometry READ geometry NOTIFY geometryChanged)
  Q_PROPERTY(QRect frameGeometry READ frameGeometry CONSTANT)
  Q_PROPERTY(double leftFrameMargin READ leftFrameMargin CONSTANT)
  Q_PROPERTY(double rightFrameMargin READ rightFrameMargin CONSTANT)
  Q_PROPERTY(double topFrameMargin READ topFrameMargin CONSTANT)
  Q_PROPERTY(double bottomFrameMargin READ bottomFrameMargin CONSTANT)

 public:
  explicit QuickWindowProperties(QObject* parent = nullptr);

  QQuickWindow* target() const { return target_; }
  // Null is accepted and ends the observation; setting the current target again does nothing.
  void setTarget(QQuickWindow* target);
  // Client geometry, without the frame.
  QRect geometry() const { return target_ != nullptr ? target_->geometry() : QRect(); }
  // Includes the frame: a client top of 100 under a 30-pixel title bar gives 70.
  QRect frameGeometry() const { return target_ != nullptr ? target_->frameGeometry() : QRect(); }
  double leftFrameMargin() const { return frameMargins().left(); }
  double rightFrameMargin() const { return frameMargins().right(); }
  double topFrameMargin() const { return frameMargins().top(); }
  double bottomFrameMargin() const { return frameMargins().bottom(); }

 signals:
  void targetChanged();
  void geometryChanged();

 private:
  // Default margins are zero, so without a target the four margin properties read 0.
  QMargins frameMargins() const {
    return target_ != nullptr ? target_->frameMargins() : QMargins();
  }

  QPointer<QQuickWindow> target_;
};

}  // namespace QuickToolkit
