#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>

// QML singleton for screen geometry: the main window's safe-area margins and
// orientation, and font sizes for the screen's logical resolution.
class VXScreen : public QObject {
  Q_OBJECT
  Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
  Q_PROPERTY(int safeAreaTopMargin READ safeAreaTopMargin NOTIFY safeAreaTopMarginChanged)
  Q_PROPERTY(int safeAreaLeftMargin READ safeAreaLeftMargin NOTIFY safeAreaLeftMarginChanged)
  Q_PROPERTY(int safeAreaBottomMargin READ safeAreaBottomMargin NOTIFY safeAreaBottomMarginChanged)
  Q_PROPERTY(int safeAreaRightMargin READ safeAreaRightMargin NOTIFY safeAreaRightMarginChanged)
  Q_PROPERTY(Orientation orientation READ orientation NOTIFY orientationChanged)

 public:
  // The misspelt enumerator is the name QML code uses.
  enum Orientation : int {
    InvalidOrientation = -1,
    Uninitialized = 0,
    Portrait = 1,
    Landscape = 2,
    NumberOFOrientaions = 3
  };
  Q_ENUM(Orientation)

  explicit VXScreen(QObject* parent = nullptr);

  QQuickWindow* window() const { return window_; }
  void setWindow(QQuickWindow* window);
  // Read from the platform window at each call; 0 without one.
  int safeAreaTopMargin() const { return safeAreaMargins().top(); }
  int safeAreaLeftMargin() const { return safeAreaMargins().left(); }
  int safeAreaBottomMargin() const { return safeAreaMargins().bottom(); }
  int safeAreaRightMargin() const { return safeAreaMargins().right(); }
  Orientation orientation() const { return orientation_; }

  QMargins safeAreaMargins() const;
  void updateSafeAreaMargins();

  // baseDpi / the primary screen's logical DPI x pointSize, at least 1.
  Q_INVOKABLE double optimizePointSize(double pointSize, int baseDpi = 72) const;

 signals:
  void safeAreaTopMarginChanged();
  void safeAreaLeftMarginChanged();
  void safeAreaBottomMarginChanged();
  void safeAreaRightMarginChanged();
  void orientationChanged();
  void windowChanged();

 private:
  void applyOrientationRule();

  // Not owned; guarded, so a window destroyed while assigned reads as none.
  QPointer<QQuickWindow> window_;
  QMargins cachedMargins_;
  Orientation orientation_ = Uninitialized;
};
