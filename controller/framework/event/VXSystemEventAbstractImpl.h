/*
 * Sets the contract for system events: sendEvent takes an event in, signals carry events and
 * refreshes out, and status is read on demand. The signals match those of VXSystemEvent in name
 * and arguments, which lets them be connected directly.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include "VXApplicationMode.h"
#include "VXSystemEventID.h"

// What a system event implementation offers its facades.
class VXSystemEventAbstractImpl : public QObject {
  Q_OBJECT

 public:
  explicit VXSystemEventAbstractImpl(QObject* parent = nullptr) : QObject(parent) {}

  virtual bool sendEvent(VXSystemEventID::ID eventID, const QVariantMap& options) = 0;
  virtual VXApplicationMode::ApplicationMode status() const = 0;

 signals:
  void databaseRefreshed(QString deviceID, QVariantMap options);
  void statusChanged();
  void eventReceived(VXSystemEventID::ID eventID, QVariantMap options);
};
