#pragma once

#include <QList>
#include <QObject>

namespace QuickToolkit {

// The singleton QuickApplication: the application's screens, primary first.
class QuickApplication : public QObject {
  Q_OBJECT
  Q_PROPERTY(QList<QObject*> screens READ screens NOTIFY screensChanged)

 public:
  // Follows screens added and removed when the application is a GUI one.
  explicit QuickApplication(QObject* parent = nullptr);

  QList<QObject*> screens() const;

 signals:
  void screensChanged();
};

}  // namespace QuickToolkit
