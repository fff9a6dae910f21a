#pragma once
// Joins the device layer to the application: owns the instance manager, binds
// one connected mixer at a time (a second one is dropped), hands its values to
// the accessors, tells them when they may bind (the device's first firmware
// version) and when they must let go, turns status and function replies into
// signals for QML and paces the meter display. QML makes exactly one; native
// code reaches it through instance(). Main thread only.

#include <IInstanceAddRemoveNotification.h>
#include <IValue.h>
#include <ModelLib/IMemAPI.h>
#include <ModelLib/IModelInfo.h>

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <array>
#include <utility>

#include "IParameterModelObserver.h"
#include "MeterDataID.h"
#include "ObserverRegistry.h"
#include "ParameterID.h"
#include "PresetNameID.h"

class HardwareWrapper;
class InstanceManager;
class MyValue;

class ParameterModelBridge : public QObject, public IInstanceAddRemoveNotification {
  Q_OBJECT

 public:
  enum FwId { BootID = 0, MainID = 1, DiceID = 2 };
  Q_ENUM(FwId)
  enum HDMIParamNum { HdmiParamNum = 10 };
  Q_ENUM(HDMIParamNum)

  static constexpr int kValidityCheckMs = 3000;
  static constexpr int kMeterIntervalMs = 50;

  explicit ParameterModelBridge(QObject* parent = nullptr);
  ~ParameterModelBridge() override;

  // The bridge most recently constructed; null before and after its life.
  static ParameterModelBridge* instance();

  // Test seams: the validity check's delay and the meter pacing (the product
  // keeps the values above), and the once-per-process arming of the check.
  static void setIntervalsForTesting(int validityCheckMs, int meterIntervalMs);
  static void rearmValidityCheckForTesting();

  // The application's bridges leave their device layer stopped until
  // startDeviceLayer: its first listing may wait seconds for a mixer's audio
  // device, and the shell draws its splash first. Otherwise a bridge starts
  // it when constructed.
  static void setDeviceLayerStartDeferred(bool deferred);
  // While held, startDeviceLayer only marks the start as asked for; the
  // release starts an asked bridge's device layer. For a computer whose
  // audio server is still starting beside the application.
  static void holdDeviceLayerStart();
  static void releaseDeviceLayerStart();
  // Loads the device layer's plug-ins and starts device discovery; once.
  Q_INVOKABLE void startDeviceLayer();

  void notifyInstanceAddRemoveChangeStart() override;
  void notifyInstanceAdded(IInstance* inst) override;
  void notifyInstanceRemoved(IInstance* inst) override;
  void notifyInstanceAddRemoveChangeEnd() override;

  // Null while no device is bound or when it has no such value.
  MyValue* getIValue(ParameterID::ID id, int channel);
  MyValue* getMeterIValue(MeterDataID::ID id, int channel, bool peak);

  // 0, or 0x80000000 for a null observer (add) or a key never registered (remove).
  int addObserver(IParameterModelObserver* observer, ParameterID::ID id, int channel);
  int addMeterObserver(IParameterModelObserver* observer, MeterDataID::ID id, int channel);
  int addPresetObserver(IParameterModelObserver* observer, PresetNameID::ID id);
  int removeObserver(IParameterModelObserver* observer, ParameterID::ID id, int channel);
  int removeMeterObserver(IParameterModelObserver* observer, MeterDataID::ID id, int channel);
  int removePresetObserver(IParameterModelObserver* observer, PresetNameID::ID id);

  // The device's chunk bytes as a new[] copy the caller owns; the outputs are
  // left as they were without a device or on failure.
  void getMonitorEqPreset(unsigned char** data, unsigned int* size);
  void getMicEqPreset(unsigned char** data, unsigned int* size);
  void getPresetVoicePreset(unsigned char** data, unsigned int* size, int block);
  void getGameEffectPreset(unsigned char** data, unsigned int* size, int block);

  // Whole backups and effect areas between the device and files. The paths
  // are converted to strings; a failed read makes a set do nothing. Each
  // answers the device layer's result: false for data the model refuses.
  bool setBackupData(QVariant path);
  bool getBackupData(QVariant path);
  bool setMonitorEqPreset(QVariant path, bool bSend = true);
  bool setMicEqPreset(QVariant path, bool bSend = true);
  bool setPresetVoicePreset(QVariant path, int blockNum, bool bSend = true);
  bool setGameEffectPreset(QVariant path, int blockNum, bool bSend = true);

  // Null without a device.
  IMemAPI* mem();
  IModelInfo* info();
  QString applicationVersion() const { return appVersion_; }
  // The ten HDMI codes of the device's last report, in GmHdmiInfo's order.
  const std::array<quint8, HdmiParamNum>& hdmiInfo() const { return hdmiInfo_; }

  Q_INVOKABLE bool instanceValid() const { return instanceValid_; }
  Q_INVOKABLE void setInstanceValid(bool instanceValid);
  Q_INVOKABLE void sendActiveSense();
  Q_INVOKABLE void sendModelIDRequest();
  Q_INVOKABLE void sendHDMIInfo();
  Q_INVOKABLE void sendFactoryReset();
  // The settings areas as a bit set: microphone 1, microphone effects 2,
  // game effects 4, monitor 8, streaming 16.
  Q_INVOKABLE void sendSaveConfig(int category);
  Q_INVOKABLE void sendDiscardConfig(int category);
  Q_INVOKABLE void sendCheckDirty(int category);
  Q_INVOKABLE void allParameterUpdate();
  Q_INVOKABLE void dirtyUpdate();
  Q_INVOKABLE void setAppVersion(QVariant version);
  // The version of one firmware component (FwId); empty when unknown.
  Q_INVOKABLE QVariant firmwareVersion(int type);
  // The bound device's USB product id; 0 without a device.
  Q_INVOKABLE quint16 productId();

 signals:
  void instanceAddRemovedSignals();
  void recievedSaveConfigSignals(SINT32 data);
  void recievedDiscardConfigSignals(SINT32 data);
  void recievedFactoryResetSignals();
  void recievedHDMIInfoSignals(SINT32 data);
  void recievedModelIDRequestSignals(int data);
  void recievedAllData();
  void updateQKMeter();

 public slots:
  void updateFirmwareVersion();
  void instanceAddRemoved();
  void recievedSaveConfig(SINT32 data);
  void recievedDiscardConfig(SINT32 data);
  void recievedFactoryReset();
  void recievedHDMIInfo(SINT32 data);
  void recievedModelIDRequest(SINT32 data);
  void rcvAllData();
  void refreshQKMeter();

 private:
  void checkInstanceValid();
  void connectAllMyValue();
  void disconnectAllMyValue();
  // Disconnects the values and releases the bound device's value model.
  void releaseHardware();
  // Releases it, terminates its Instance and tells QML.
  void unbind();
  void tellRemoved();
  template <class Call>
  void forEachObserver(Call call);
  // Reads the preset file's device bytes and, with a device bound, hands them
  // on; false when either fails.
  template <class Load>
  bool loadPreset(const QVariant& path, Load load);

  InstanceManager* manager_ = nullptr;
  bool deviceLayerStarted_ = false;
  bool deviceLayerAsked_ = false;
  HardwareWrapper* hardware_ = nullptr;
  bool firmwareVersionReceived_ = false;
  MyValue* firmwareVersionValue_ = nullptr;
  MyValue* saveConfigValue_ = nullptr;
  MyValue* discardConfigValue_ = nullptr;
  MyValue* factoryResetValue_ = nullptr;
  std::array<MyValue*, HdmiParamNum> hdmiInfoValues_{};
  MyValue* modelIdValue_ = nullptr;
  std::array<quint8, HdmiParamNum> hdmiInfo_{};
  bool instanceValid_ = false;
  QString appVersion_;
  QTimer meterTimer_;
  ObserverRegistry<std::pair<ParameterID::ID, int>> observers_;
  ObserverRegistry<std::pair<MeterDataID::ID, int>> meterObservers_;
  ObserverRegistry<PresetNameID::ID> presetObservers_;
};
