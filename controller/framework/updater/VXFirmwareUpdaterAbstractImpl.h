/*
 * Sets the contract between the firmware facade and a device's update code: the facade calls the
 * virtual methods and relays the signals under the same names. State shared by implementations
 * sits in protected members, which a subclass changes and then announces itself.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include "VXFirmwareUpdater.h"

// The base of every firmware-updater implementation.
class VXFirmwareUpdaterAbstractImpl : public QObject {
  Q_OBJECT

 public:
  explicit VXFirmwareUpdaterAbstractImpl(const QString& deviceID, QObject* parent = nullptr)
      : QObject(parent), deviceID_(deviceID) {}

  // The getters are polled whenever a binding reads the facade, so they should answer from stored
  // state.
  virtual QString deviceID() const = 0;
  virtual QVariantMap options() const = 0;
  virtual void setOptions(const QVariantMap& options) = 0;
  virtual bool isUpdateAvailable() = 0;
  virtual bool isUpdating() = 0;
  virtual double updatingProgress() = 0;
  virtual int updateSize() = 0;
  virtual void update() = 0;
  virtual void cancelUpdate() = 0;
  virtual QString updateStatusMessage() = 0;
  virtual QVariantMap updateVersion() = 0;

 signals:
  void deviceIDChanged();
  void optionsChanged();
  void updateStatusMessageChanged();
  void updateVersionChanged();
  void updateAvailableChanged();
  void updatingChanged();
  void updateStarted();
  void updateFinished(VXFirmwareUpdater::UpdateResult result);

 protected:
  // Set once from the constructor; a new id means a new implementation.
  QString deviceID_;
  QVariantMap options_;
  QString statusMessage_;
  QVariantMap version_;
};
