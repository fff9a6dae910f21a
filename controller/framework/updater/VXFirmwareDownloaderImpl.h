#pragma once

#include <QObject>

#include "VXFirmwareUpdater.h"

// The fetch/download object of the updater. Nothing is fetched or
// downloaded in this program: it reports nothing available and never emits.
class VXFirmwareDownloaderImpl : public QObject {
  Q_OBJECT

 public:
  explicit VXFirmwareDownloaderImpl(QObject* parent = nullptr) : QObject(parent) {}

  virtual bool isFetchAvailable() { return false; }
  virtual bool isFetching() { return false; }
  virtual bool isDownloadAvailable() { return false; }
  virtual bool isDownloading() { return false; }
  virtual double downloadingProgress() { return 0.0; }
  virtual int downloadSize() { return 0; }

 public slots:
  virtual void fetch() {}
  virtual void download() {}
  virtual void cancelFetch() {}
  virtual void cancelDownload() {}

 signals:
  void fetchAvailableChanged();
  void downloadAvailableChanged();
  void fetchingChanged();
  void downloadingChanged();
  void fetchStarted();
  void downloadStarted();
  void fetchFinished(VXFirmwareUpdater::FetchResult result);
  void downloadFinished(VXFirmwareUpdater::DownloadResult result);
};
