#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "VXFirmwareUpdaterAbstractImpl.h"

class CommandManager;

// The updater of the QK10 and QK20 mixers: drives the firmware update
// engine with the built-in update file of the connected model and turns the
// engine's announcements and results into status texts, flags, progress and
// version texts. The id "QK Temp" only reads the built-in file's versions.
class VXFirmwareUpdaterImpl_QK10 : public VXFirmwareUpdaterAbstractImpl {
  Q_OBJECT

 public:
  explicit VXFirmwareUpdaterImpl_QK10(const QString& deviceID, QObject* parent = nullptr);
  ~VXFirmwareUpdaterImpl_QK10() override;

  QString deviceID() const override { return deviceID_; }
  QVariantMap options() const override { return options_; }
  void setOptions(const QVariantMap& options) override;
  bool isUpdateAvailable() override { return updateAvailable_; }
  bool isUpdating() override { return updating_; }
  double updatingProgress() override { return progress_; }
  int updateSize() override { return 0; }
  void update() override;
  void cancelUpdate() override {}
  QString updateStatusMessage() override { return statusMessage_; }
  QVariantMap updateVersion() override { return version_; }

  // The built-in update file of a product id; empty for any other id.
  static QString updateFilePath(uint16_t productId);
  // One version as shown: the version, and its build when there is one.
  static QString getVersionString(const QString& version, const QString& build);
  static void getVersionNumber(const QString& text, int* major, int* minor, int* revision);

 private slots:
  void slotCommandDone(bool error, int cmdId, int* result);
  void slotProgressChanged(int progressCount);
  void slotCommandRequest(int cmdId);

 private:
  // The versions of one firmware component: BOOT, MAIN or DICE.
  struct Component {
    QString fileVersion;
    QString fileBuild;
    QString deviceVersion;
    QString deviceBuild;
    bool flagged = false;
  };

  // 0, or kFailed without an engine or update data.
  uint32_t prepareCommandManager();
  uint32_t startTask1();
  int errorTask(int, int* result);
  void versionStep();
  void driverStep();
  void setStatus(const QString& text);
  void setUpdating(bool updating);
  void udfVersion();
  void updateDeviceInfo(bool plain);
  static bool isChanged(const Component& component);

  static constexpr uint32_t kFailed = 0x80000000;

  CommandManager* engine_ = nullptr;  // owned, no QObject parent
  bool updating_ = false;
  bool updateAvailable_ = false;
  double progress_ = 0.0;
  uint16_t productId_ = 0;
  // Set once the leave task has reported the restarted mixer's versions:
  // the further version replies of that task only refresh the texts.
  bool completed_ = false;
  std::array<Component, 3> components_;
};
