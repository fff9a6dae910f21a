#pragma once
#include <QObject>
#include <QString>

// The file-wide part of an update file's header.
class UFCommon : public QObject {
  Q_OBJECT

 public:
  const QString& version() const { return version_; }
  void setVersion(const QString& version) { version_ = version; }

 private:
  QString version_;
};
