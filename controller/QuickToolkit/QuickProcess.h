#pragma once

#include <QProcess>
#include <QString>
#include <QVariantList>

namespace QuickToolkit {

// A process launcher for QML; everything of QProcess stays visible.
class QuickProcess : public QProcess {
  Q_OBJECT

 public:
  explicit QuickProcess(QObject* parent = nullptr);

  // Each argument in its text form; attached, read and write channels open.
  // Failures arrive through errorOccurred.
  Q_INVOKABLE void start(const QString& program, const QVariantList& arguments);
  // Stores program and arguments, then starts it outliving the application.
  Q_INVOKABLE bool startDetached(const QString& program, const QVariantList& arguments);
};

}  // namespace QuickToolkit
