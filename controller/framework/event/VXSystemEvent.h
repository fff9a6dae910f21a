/*
 * Gives QML the application mode as a property, one invokable to send events, and signals for what
 * comes back. The facade's only data member is a shared pointer, so facades can come and go
 * without losing state of their own.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>

#include "VXApplicationMode.h"
#include "VXSystemEventID.h"

class VXSystemEventAbstractImpl;

// QML facade of the application-wide events; one implementation per process.
class VXSystemEvent : public QObject {
  Q_OBJECT
  Q_PROPERTY(VXApplicationMode::ApplicationMode status READ status NOTIFY statusChanged)

 public:
  explicit VXSystemEvent(QObject* parent = nullptr);
  ~VXSystemEvent() override;

  VXApplicationMode::ApplicationMode status() const;
  Q_INVOKABLE bool sendEvent(VXSystemEventID::ID eventID, const QVariantMap& options = {});

 signals:
  void databaseRefreshed(QString deviceID, QVariantMap options);
  void statusChanged();
  void eventReceived(VXSystemEventID::ID eventID, QVariantMap options);

 private:
  // Keeps the implementation alive as long as this facade exists.
  std::shared_ptr<VXSystemEventAbstractImpl> impl_;
};
