#pragma once
#include <CoreFoundation/CoreFoundation.h>

#include <QList>
#include <QMutex>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "DeviceVersionEntry.h"
#include "ICommandEngine.h"
#include "UpdateFile.h"
#include "UpdaterTiming.h"

class BulkDump;
class IUsbBulk;
class IUsbBulkDev;
class IUsbBulkPort;
class OutThread;
class ParameterChange;
class UsbBulkPortObserverForUpdater;
struct tagUBDEVINFO;

// The firmware update engine: loads the update file, finds the mixer, opens
// its bulk port and drives it through the update, one command at a time, on
// the main thread. Replies come from the receive thread as events.
class CommandManager : public QObject, public ICommandEngine {
  Q_OBJECT

 public:
  explicit CommandManager(QObject* parent = nullptr, const UpdaterTiming& timing = {});
  ~CommandManager() override;

  // Set-up, device and port.
  bool isDriverInstalled() const { return usbBulk_ != nullptr; }
  void connectedDevice();
  bool openDevPort();
  void releaseDevPort();
  bool searchPort();
  // 0 with the bulk plug-in's bundle, or -18 and null.
  static int GetPlugInRef(CFBundleRef* bundle);

  // Commands and timers.
  void requestCommand(int id, int area, int sector, int packet);
  bool output(const std::vector<uint8_t>& message) override;
  void requestPortSearch();
  void startModelNameRequest();
  void requestProcess(int state);
  void setTimeOut(bool start, int command, int ms, bool second);
  void setIntervalTimer(bool start, int command, int ms, int tries);
  void stopAllTimeoutTimer();

  // Tasks: 0 check, 1 update, 2 leave update mode.
  void startTask(int task);
  int currentTask() const { return currentTask_; }
  bool modifierPressed() const { return modifierPressed_; }
  void setModifierPressed(bool pressed) { modifierPressed_ = pressed; }
  uint16_t productId() const { return productId_; }
  int totalBlockCount() const { return totalBlockCount_; }
  const UpdateFile& updateFile() const { return updateFile_; }
  // Read under deviceVersionMutex().
  const QList<DeviceVersionEntry*>& deviceVersions() const { return deviceVersions_; }
  QMutex& deviceVersionMutex() { return deviceVersionMutex_; }
  int getProressPos() const;
  int processState() const { return processState_; }

  // Update data and area selection.
  bool createUpdateData(const QString& path);
  void destroyUpdateData();
  void calc_update_area_and_update_mode();
  bool isUpdateArea(int index);
  int updateType(int index) const;
  static bool getVersionNumber(const QString& text, int& major, int& minor, int& revision);
  void initProgressData();
  bool isUpdateProg() const;
  int checkUpdateArea();
  int getValidAreaCounterTop() const;
  int getNextValidAreaCounter() const;
  bool calcAreaCheckSum(int index, uint8_t& checksum) const;
  bool calcSectorCheckSum(int areaIndex, int sectorIndex, uint8_t& checksum) const;
  bool getSectorIndexToSectorNo(int areaIndex, int sectorNumber, int& index) const;
  int updateMode() const { return updateMode_; }

  // Reply reception, on the receive thread.
  void notify(int id, const uint8_t* message, uint32_t length) override;
  // Replies posted to the main thread and not yet handled; a mixer that
  // answers far more than it is asked has the rest dropped.
  static constexpr int kMostWaitingReplies = 256;

 signals:
  void commandRequest(int cmdId);
  void progressValueChanged(int value);
  void updateDataTransmitted(int area, int sector, int block);
  void commandDone(bool error, int reqId, int* result);

 protected:
  void timerEvent(QTimerEvent* event) override;
  void customEvent(QEvent* event) override;

 private slots:
  void slotTimeOut1();
  void slotTimeOut2();
  void slotTimeOut3();

 private:
  // What a reply says beyond its result: the packet or sector it answers.
  struct Guard {
    int command = 0;
    std::optional<uint16_t> tag;
  };

  static bool isListedMixer(const tagUBDEVINFO& device);
  bool readDevices(struct tagUBDEVDATA& list);
  void sendGuarded(int id, int area, int sector, int packet);
  void sendVersionRequests();
  void startGuard(int command, int ms, std::optional<uint16_t> tag);
  int guardMs(int id, int area, int sector) const;
  void killIntervalTimer();
  void restartPortSearch();

  void notifyProcessBasic(int id, uint8_t result);
  // Emits commandDone and gives the receiver's answer.
  int emitDone(bool error, int id);
  void reportFailure(int id);
  void restartUpdate();
  void issue(int state, int command);
  void onVersion();
  void startArea();
  void nextSector();
  void finishArea();

  uint8_t handleReply(int id, const uint8_t* message, uint32_t length,
                      std::optional<uint16_t>& tag);

  const UpdaterTiming timing_;
  UpdateFile updateFile_;
  int totalBlockCount_ = 0;
  QList<int> progressOffsets_;
  bool progressEnabled_ = false;
  int progressCount_ = 0;
  int updateMode_ = 0;

  CFBundleRef bulkBundle_ = nullptr;
  IUsbBulk* usbBulk_ = nullptr;
  IUsbBulkDev* bulkDev_ = nullptr;
  IUsbBulkPort* bulkPort_ = nullptr;
  UsbBulkPortObserverForUpdater* portObserver_ = nullptr;
  std::unique_ptr<OutThread> outThread_;
  std::unique_ptr<ParameterChange> parameterChange_;
  std::unique_ptr<BulkDump> bulkDump_;
  uint16_t productId_ = 0;

  QTimer timeoutTimer1_;
  QTimer timeoutTimer2_;
  Guard timer1_;
  Guard timer2_;
  int intervalTimerId_ = 0;
  int intervalCommand_ = 0;
  int remainingTries_ = -1;

  int processState_ = 0;
  int entryFlags_ = 0;
  int areaNumber_ = 0;
  int sectorIndex_ = 0;
  int packetIndex_ = 0;
  int packetsInSector_ = 0;
  int sectorsInArea_ = 0;
  int areaStatusRetries_ = 2;
  int currentTask_ = 0;
  bool modifierPressed_ = false;

  // Receive thread only.
  uint8_t replyResult_ = 0;
  std::atomic<int> waitingReplies_{0};
  QList<DeviceVersionEntry*> deviceVersions_;
  QMutex deviceVersionMutex_;
};
