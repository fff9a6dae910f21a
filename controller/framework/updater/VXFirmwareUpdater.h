/*
 * Declares the object that QML binds to for firmware work, with properties, commands and signals
 * that stay the same while the implementation behind them is exchanged. Setting deviceID chooses
 * that implementation, after which options, update() and the update properties act on it. The
 * fetch and download members go to a separate object that exists from construction and does not
 * depend on the id. Results arrive through the finished signals, not as return values.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

// Declared and not included, because the headers of both classes include this one for the result
// enums.
class VXFirmwareUpdaterAbstractImpl;
class VXFirmwareDownloaderImpl;

// QML facade through which the user interface checks and updates a mixer's
// firmware. It owns the implementation chosen by the device id and the
// fetch/download object; without either it answers fixed defaults.
class VXFirmwareUpdater : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString deviceID READ deviceID WRITE setDeviceID NOTIFY deviceIDChanged)
  Q_PROPERTY(bool available READ available NOTIFY availableChanged)
  Q_PROPERTY(QVariantMap options READ options WRITE setOptions NOTIFY optionsChanged)
  Q_PROPERTY(bool fetchAvailable READ fetchAvailable NOTIFY fetchAvailableChanged)
  Q_PROPERTY(bool fetching READ fetching NOTIFY fetchingChanged)
  Q_PROPERTY(bool downloadAvailable READ downloadAvailable NOTIFY downloadAvailableChanged)
  Q_PROPERTY(bool downloading READ downloading NOTIFY downloadingChanged)
  Q_PROPERTY(double downloadProgress READ downloadProgress CONSTANT)
  Q_PROPERTY(double downloadSize READ downloadSize CONSTANT)
  Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY updateAvailableChanged)
  Q_PROPERTY(bool updating READ updating NOTIFY updatingChanged)
  Q_PROPERTY(double updateProgress READ updateProgress CONSTANT)
  Q_PROPERTY(double updateSize READ updateSize CONSTANT)
  Q_PROPERTY(QString updateStatusMessage READ updateStatusMessage NOTIFY updateStatusMessageChanged)
  Q_PROPERTY(QVariantMap updateVersion READ updateVersion NOTIFY updateVersionChanged)

 public:
  // The misspelt enumerators are the names QML code uses.
  enum FetchResult : int {
    // In all three result enums -1 stands for no valid result and the last enumerator is the
    // count, 3, one past the highest real value. A new result goes before the count, which must
    // then grow with it.
    InvalidFetchResult = -1,
    FetchSuccess = 0,
    FetchFail = 1,
    FetchUnavalable = 2,
    NumberOfFetchResults = 3
  };
  Q_ENUM(FetchResult)
  enum DownloadResult : int {
    InvalidDownloadResult = -1,
    DownloadSuccess = 0,
    DownloadFail = 1,
    DownloadUnavalable = 2,
    NumberOfDownloadResults = 3
  };
  Q_ENUM(DownloadResult)
  enum UpdateResult : int {
    // The mixer implementation reports UpdateSuccess or UpdateFail.
    InvalidUpdateResult = -1,
    UpdateSuccess = 0,
    UpdateFail = 1,
    UpdateUnavailable = 2,
    NumberOfUpdateResults = 3
  };
  Q_ENUM(UpdateResult)

  explicit VXFirmwareUpdater(QObject* parent = nullptr);
  // Defined in the source file, where the implementation's type is complete and can be deleted
  // properly.
  ~VXFirmwareUpdater() override;

  // Answered from the facade's own copy, so it is right even when no implementation exists.
  QString deviceID() const { return deviceID_; }
  void setDeviceID(const QString& deviceID);
  // True only with both objects present, so an empty device id makes it false even though the
  // downloader exists.
  bool available() const { return impl_ != nullptr && downloader_ != nullptr; }
  QVariantMap options() const;
  void setOptions(const QVariantMap& options);
  bool fetchAvailable() const;
  bool fetching() const;
  bool downloadAvailable() const;
  bool downloading() const;
  // For this and the other progress and size getters, -1 means that the object which would answer
  // is absent.
  double downloadProgress() const;
  double downloadSize() const;
  bool updateAvailable() const;
  bool updating() const;
  double updateProgress() const;
  double updateSize() const;
  QString updateStatusMessage() const;
  QVariantMap updateVersion() const;

  Q_INVOKABLE void fetch();
  Q_INVOKABLE void cancelFetch();
  Q_INVOKABLE void download();
  Q_INVOKABLE void cancelDownload();
  Q_INVOKABLE void update();
  Q_INVOKABLE void cancelUpdate();

 signals:
  void deviceIDChanged();
  // Emitted last when the device id changes, once the new implementation is connected and its
  // other properties are announced.
  void availableChanged();
  void optionsChanged();
  void updateStatusMessageChanged();
  void updateVersionChanged();
  void fetchAvailableChanged();
  void fetchingChanged();
  void fetchStarted();
  // The enum is written with its class name so that the type is known to Qt's meta-object system
  // by its full name.
  void fetchFinished(VXFirmwareUpdater::FetchResult result);
  void downloadAvailableChanged();
  void downloadingChanged();
  void downloadStarted();
  void downloadFinished(VXFirmwareUpdater::DownloadResult result);
  void updateAvailableChanged();
  void updatingChanged();
  void updateStarted();
  void updateFinished(VXFirmwareUpdater::UpdateResult result);

 private:
  // Used as a pair around the creation of a new implementation: release cuts off and clears the
  // old one, connect relays the new one and does nothing on null.
  void releaseImplementation();
  void connectImplementation();

  VXFirmwareUpdaterAbstractImpl* impl_ = nullptr;   // owned, no QObject parent
  VXFirmwareDownloaderImpl* downloader_ = nullptr;  // a child of this facade
  // Compared with an incoming id to skip a needless replacement.
  QString deviceID_;
};
