/*
 * Keeps at most one device bound, as a HardwareWrapper, and gives the accessors its values,
 * presets and commands. The manager reports devices through notifyInstanceAdded and
 * notifyInstanceRemoved. Binding connects the bridge's own values and starts the sync, but the
 * registered observers are told in updateFirmwareVersion, when the firmware version arrives. If it
 * has not arrived when the one-time check fires, the device is dropped and the manager restarted.
 * Teardown runs the other way: observers let go first, then the bridge's value pointers, then the
 * wrapper.
 */
#include "ParameterModelBridge.h"

#include <ClassFactory.h>
#include <Instance.h>
#include <InstanceManager.h>
#include <MyValue.h>

#include "GmMBDFPreset.h"
#include "HardwareWrapper.h"

namespace {

// Status and function indexes of the device layer's key tables.
constexpr int kStatusFirmwareVersion = 1;
constexpr int kStatusHdmiInfoType = 15;
constexpr int kStatusModelIDRequestType = 16;
constexpr int kFunctionSaveConfig = 0;
constexpr int kFunctionDiscardConfig = 1;
constexpr int kFunctionFactoryReset = 2;

// Each firmware version record: the component's name, then its version,
// both blank-padded.
constexpr int kRecordLength = 16;
constexpr int kRecordFieldLength = 8;

// The newest bridge is the one instance() returns; it is null before the first and after the
// current one is destroyed, so callers test it.
ParameterModelBridge* g_instance = nullptr;
// Shared by the whole process: once the check is armed, later devices and bridges do not arm it
// again.
bool g_validityCheckArmed = false;
// Deferred makes the constructor leave the start to a later startDeviceLayer call; held blocks the
// start itself but remembers that it was asked for.
bool g_deviceLayerStartDeferred = false;
bool g_deviceLayerStartHeld = false;
// The check time is read when the check is armed and the meter time when a bridge is made, so a
// later change does not reach a running timer.
int g_validityCheckMs = ParameterModelBridge::kValidityCheckMs;
int g_meterIntervalMs = ParameterModelBridge::kMeterIntervalMs;

// Gives null for a null pointer as well as for a value of another class, so one null test covers
// both.
MyValue* asMyValue(Velmor::IValue* value) {
  return dynamic_cast<MyValue*>(value);
}

}  // namespace

ParameterModelBridge::ParameterModelBridge(QObject* parent) : QObject(parent) {
  meterTimer_.setInterval(g_meterIntervalMs);
  meterTimer_.setSingleShot(false);
  connect(&meterTimer_, &QTimer::timeout, this, &ParameterModelBridge::refreshQKMeter);
  meterTimer_.start();
  // Set before the device layer starts, so that accessors reached by its callbacks already find
  // the bridge.
  g_instance = this;
  // Without a manager the bridge stays usable but never binds a device; startDeviceLayer returns
  // at its null test.
  if (!ClassFactory::create(manager_, this, nullptr) || manager_ == nullptr) {
    manager_ = nullptr;
    return;
  }
  if (!g_deviceLayerStartDeferred) startDeviceLayer();
}

void ParameterModelBridge::startDeviceLayer() {
  // Noted before the tests, so a call made during a hold is carried out by
  // releaseDeviceLayerStart. The started flag below lets the start happen once for each bridge.
  deviceLayerAsked_ = true;
  if (manager_ == nullptr || deviceLayerStarted_ || g_deviceLayerStartHeld) return;
  deviceLayerStarted_ = true;
  // Registered before initialize, so that a device reported during that call is not missed.
  manager_->registerNotification(this);
  manager_->initialize();
}

ParameterModelBridge::~ParameterModelBridge() {
  meterTimer_.stop();
  // From here on instance() gives null, so an accessor destroyed later does not try to unregister
  // from a bridge that is gone.
  if (g_instance == this) g_instance = nullptr;
  // The accessors may outlive the bridge: they let go of their values before
  // the value model goes, not after.
  tellRemoved();
  observers_.clear();
  meterObservers_.clear();
  presetObservers_.clear();
  if (hardware_ != nullptr) {
    releaseHardware();
    instanceValid_ = false;
  }
  if (manager_ != nullptr) {
    // A device layer that was never started has nothing to unregister or terminate. Otherwise the
    // bridge unregisters first, so that terminate does not call back into an object being
    // destroyed.
    if (deviceLayerStarted_) {
      manager_->unregisterNotification(this);
      manager_->terminate();
    }
    delete manager_;
    manager_ = nullptr;
  }
}

ParameterModelBridge* ParameterModelBridge::instance() {
  return g_instance;
}

void ParameterModelBridge::setIntervalsForTesting(int validityCheckMs, int meterIntervalMs) {
  g_validityCheckMs = validityCheckMs;
  g_meterIntervalMs = meterIntervalMs;
}

void ParameterModelBridge::rearmValidityCheckForTesting() {
  g_validityCheckArmed = false;
}

void ParameterModelBridge::setDeviceLayerStartDeferred(bool deferred) {
  g_deviceLayerStartDeferred = deferred;
}

void ParameterModelBridge::holdDeviceLayerStart() {
  g_deviceLayerStartHeld = true;
}

void ParameterModelBridge::releaseDeviceLayerStart() {
  g_deviceLayerStartHeld = false;
  // Starts just what was asked for: with no earlier startDeviceLayer call, ending the hold does
  // nothing.
  if (g_instance != nullptr && g_instance->deviceLayerAsked_) g_instance->startDeviceLayer();
}

void ParameterModelBridge::notifyInstanceAddRemoveChangeStart() {}

void ParameterModelBridge::notifyInstanceAddRemoveChangeEnd() {}

void ParameterModelBridge::notifyInstanceAdded(IInstance* inst) {
  if (inst == nullptr) return;
  auto* wrapper = new HardwareWrapper(this, dynamic_cast<Instance*>(inst));
  // One device at a time: while one is bound, the wrapper of a further instance is terminated and
  // deleted, and the first stays.
  if (hardware_ != nullptr) {
    wrapper->terminate();
    delete wrapper;
    return;
  }
  disconnectAllMyValue();
  hardware_ = wrapper;
  connect(hardware_, &HardwareWrapper::notifyRcvAllData, this, &ParameterModelBridge::rcvAllData);
  if (hardware_->initialize()) {
    hardware_->allPortEnable();
    // The slots must be connected before the sync and the queries below, or an answer could arrive
    // with nobody listening.
    connectAllMyValue();
    hardware_->initialSyncProcedure();
    hardware_->queryStartMeter();
    hardware_->queryHDMIInfo();
    if (!g_validityCheckArmed) {
      QTimer::singleShot(g_validityCheckMs, Qt::CoarseTimer, this,
                         &ParameterModelBridge::checkInstanceValid);
      g_validityCheckArmed = true;
    }
  }
  // Set before the firmware version is known. Meter ticks start and an accessor registering now
  // binds itself, while observers already registered wait for updateFirmwareVersion.
  instanceValid_ = true;
  emit instanceAddRemovedSignals();
}

// The end of an instance other than the bound one is ignored. With nothing bound the observers are
// still told to let go, but there is nothing to unbind.
void ParameterModelBridge::notifyInstanceRemoved(IInstance* inst) {
  const bool bound = hardware_ != nullptr;
  const bool isBound =
      bound && static_cast<IInstance*>(hardware_->boundInstance()) == inst && inst != nullptr;
  if (bound && !isBound) return;
  tellRemoved();
  if (isBound) unbind();
}

void ParameterModelBridge::checkInstanceValid() {
  // A version that arrived in time shows that the device answers, and the check has no more to do.
  if (firmwareVersionReceived_) return;
  tellRemoved();
  if (hardware_ == nullptr) return;
  unbind();
  if (manager_ == nullptr) return;
  // Unregistered while the manager terminates, so that its callbacks do not reach the bridge, then
  // registered again before initialize looks for devices anew. The armed flag stays set, so this
  // restart is not scheduled again.
  manager_->unregisterNotification(this);
  manager_->terminate();
  manager_->registerNotification(this);
  manager_->initialize();
}

// Needs a bound device. The instance pointer is taken first because the wrapper holding it is
// deleted before the instance is terminated. The signal comes last, when listeners already see the
// device as gone.
void ParameterModelBridge::unbind() {
  Instance* inst = hardware_->boundInstance();
  releaseHardware();
  if (inst != nullptr) inst->terminate();
  instanceValid_ = false;
  emit instanceAddRemovedSignals();
}

// The value pointers go first, since the wrapper owns the values. hardware_ is cleared before
// terminate, so code called back from there finds no device instead of a half-closed one.
void ParameterModelBridge::releaseHardware() {
  disconnectAllMyValue();
  HardwareWrapper* wrapper = hardware_;
  hardware_ = nullptr;
  wrapper->terminate();
  delete wrapper;
}

// Parameter observers come first, then meters, then preset names; each registry takes its own
// snapshot when its turn comes.
template <class Call>
void ParameterModelBridge::forEachObserver(Call call) {
  observers_.forEach(call);
  meterObservers_.forEach(call);
  presetObservers_.forEach(call);
}

void ParameterModelBridge::tellRemoved() {
  forEachObserver([](IParameterModelObserver* observer) { observer->onInstanceRemoved(); });
}

void ParameterModelBridge::connectAllMyValue() {
  // A model may lack a value; its pointer is then null and no connection is made.
  const auto connectTo = [this](MyValue* value, auto slot) {
    if (value != nullptr) connect(value, &MyValue::notifyChange, this, slot);
  };
  firmwareVersionValue_ = asMyValue(hardware_->getIValue(eSTATUS_INDEX(kStatusFirmwareVersion), 0));
  connectTo(firmwareVersionValue_, &ParameterModelBridge::updateFirmwareVersion);
  saveConfigValue_ = asMyValue(hardware_->getIValue(eFUNCTION_INDEX(kFunctionSaveConfig), 0));
  connectTo(saveConfigValue_, &ParameterModelBridge::recievedSaveConfig);
  discardConfigValue_ = asMyValue(hardware_->getIValue(eFUNCTION_INDEX(kFunctionDiscardConfig), 0));
  connectTo(discardConfigValue_, &ParameterModelBridge::recievedDiscardConfig);
  factoryResetValue_ = asMyValue(hardware_->getIValue(eFUNCTION_INDEX(kFunctionFactoryReset), 0));
  connectTo(factoryResetValue_, &ParameterModelBridge::recievedFactoryReset);
  for (int sub = 0; sub < HdmiParamNum; ++sub) {
    hdmiInfoValues_[size_t(sub)] =
        asMyValue(hardware_->getIValue(eSTATUS_INDEX(kStatusHdmiInfoType), sub));
  }
  // The device answers with all ten values, the last one last.
  connectTo(hdmiInfoValues_[HdmiParamNum - 1], &ParameterModelBridge::recievedHDMIInfo);
  modelIdValue_ = asMyValue(hardware_->getIValue(eSTATUS_INDEX(kStatusModelIDRequestType), 0));
  connectTo(modelIdValue_, &ParameterModelBridge::recievedModelIDRequest);
}

void ParameterModelBridge::disconnectAllMyValue() {
  const auto release = [this](MyValue*& value) {
    if (value == nullptr) return;
    disconnect(value, &MyValue::notifyChange, this, nullptr);
    value = nullptr;
  };
  // The next device must report its own version before observers are told. This has to precede the
  // release, which clears the pointer tested here.
  if (firmwareVersionValue_ != nullptr) firmwareVersionReceived_ = false;
  release(firmwareVersionValue_);
  release(saveConfigValue_);
  release(discardConfigValue_);
  release(factoryResetValue_);
  release(hdmiInfoValues_[HdmiParamNum - 1]);
  // Just the last HDMI value was connected, so the others need no disconnect, only their pointers
  // cleared.
  hdmiInfoValues_.fill(nullptr);
  release(modelIdValue_);
}

void ParameterModelBridge::updateFirmwareVersion() {
  // The first report since binding counts; later ones change nothing until disconnectAllMyValue
  // clears the flag.
  if (firmwareVersionReceived_) return;
  // The received flag is still false during this walk, so the registry does not also call an
  // observer that a handler adds under a new key.
  forEachObserver([](IParameterModelObserver* observer) { observer->onInstanceAdded(); });
  instanceValid_ = true;
  firmwareVersionReceived_ = true;
  emit instanceAddRemovedSignals();
}

void ParameterModelBridge::instanceAddRemoved() {
  emit instanceAddRemovedSignals();
}

void ParameterModelBridge::recievedSaveConfig(SINT32 data) {
  emit recievedSaveConfigSignals(data);
}

void ParameterModelBridge::recievedDiscardConfig(SINT32 data) {
  emit recievedDiscardConfigSignals(data);
}

void ParameterModelBridge::recievedFactoryReset() {
  // The sync is started again before listeners hear of the reset.
  if (hardware_ != nullptr) hardware_->initialSyncProcedure();
  emit recievedFactoryResetSignals();
}

void ParameterModelBridge::recievedHDMIInfo(SINT32 data) {
  // A model lacking one of the values leaves its code 0.
  for (size_t i = 0; i < hdmiInfo_.size(); ++i) {
    MyValue* value = hdmiInfoValues_[i];
    // Keeps the low byte: a value of 0x1FF is stored as 0xFF.
    hdmiInfo_[i] = value != nullptr ? quint8(value->getValue() & 0xFF) : 0;
  }
  emit recievedHDMIInfoSignals(data);
}

void ParameterModelBridge::recievedModelIDRequest(SINT32 data) {
  emit recievedModelIDRequestSignals(data);
}

void ParameterModelBridge::rcvAllData() {
  emit recievedAllData();
}

void ParameterModelBridge::refreshQKMeter() {
  // The timer runs for the bridge's whole life; without a valid device its ticks are silent.
  if (instanceValid_) emit updateQKMeter();
}

// Null without a device or when the lookup yields no MyValue. The value belongs to the wrapper, so
// callers must drop it when told that the device is removed.
MyValue* ParameterModelBridge::getIValue(ParameterID::ID id, int channel) {
  if (hardware_ == nullptr) return nullptr;
  return asMyValue(hardware_->getIValue(ePRM_INDEX(id), channel));
}

MyValue* ParameterModelBridge::getMeterIValue(MeterDataID::ID id, int channel, bool peak) {
  if (hardware_ == nullptr) return nullptr;
  return asMyValue(hardware_->getIValue(eMETER_INDEX(id), channel, peak));
}

int ParameterModelBridge::addObserver(IParameterModelObserver* observer, ParameterID::ID id,
                                      int channel) {
  // The last argument is the registry's ready flag. It follows the firmware version, not
  // instanceValid_, so an observer added earlier is told later by the broadcast.
  return observers_.add(observer, {id, channel}, firmwareVersionReceived_);
}

int ParameterModelBridge::addMeterObserver(IParameterModelObserver* observer, MeterDataID::ID id,
                                           int channel) {
  return meterObservers_.add(observer, {id, channel}, firmwareVersionReceived_);
}

int ParameterModelBridge::addPresetObserver(IParameterModelObserver* observer,
                                            PresetNameID::ID id) {
  return presetObservers_.add(observer, id, firmwareVersionReceived_);
}

// The key must equal the one used in addObserver; under another key the observer stays registered
// and is still called.
int ParameterModelBridge::removeObserver(IParameterModelObserver* observer, ParameterID::ID id,
                                         int channel) {
  return observers_.remove(observer, {id, channel});
}

int ParameterModelBridge::removeMeterObserver(IParameterModelObserver* observer, MeterDataID::ID id,
                                              int channel) {
  return meterObservers_.remove(observer, {id, channel});
}

int ParameterModelBridge::removePresetObserver(IParameterModelObserver* observer,
                                               PresetNameID::ID id) {
  return presetObservers_.remove(observer, id);
}

// As in the three getters below, data and size stay untouched without a device, so callers must
// set them to null and 0 first.
void ParameterModelBridge::getMonitorEqPreset(unsigned char** data, unsigned int* size) {
  if (hardware_ != nullptr) hardware_->getMonitorEqData(data, size);
}

void ParameterModelBridge::getMicEqPreset(unsigned char** data, unsigned int* size) {
  if (hardware_ != nullptr) hardware_->getMicEqData(data, size);
}

void ParameterModelBridge::getPresetVoicePreset(unsigned char** data, unsigned int* size,
                                                int block) {
  if (hardware_ != nullptr) hardware_->getPresetVoiceData(data, size, quint16(block));
}

void ParameterModelBridge::getGameEffectPreset(unsigned char** data, unsigned int* size,
                                               int block) {
  if (hardware_ != nullptr) hardware_->getGameEffectData(data, size, quint16(block));
}

IMemAPI* ParameterModelBridge::mem() {
  return hardware_ != nullptr ? hardware_->mem() : nullptr;
}

IModelInfo* ParameterModelBridge::info() {
  return hardware_ != nullptr ? hardware_->info() : nullptr;
}

// Changes just the flag that gates meter ticks and early binding; it emits no signal and tells no
// observer.
void ParameterModelBridge::setInstanceValid(bool instanceValid) {
  instanceValid_ = instanceValid;
}

void ParameterModelBridge::sendActiveSense() {
  if (hardware_ != nullptr) hardware_->querySendActiveSense();
}

void ParameterModelBridge::sendModelIDRequest() {
  if (hardware_ != nullptr) hardware_->queryModelIDRequest();
}

void ParameterModelBridge::sendHDMIInfo() {
  if (hardware_ != nullptr) hardware_->queryHDMIInfo();
}

void ParameterModelBridge::sendFactoryReset() {
  if (hardware_ != nullptr) hardware_->queryFactoryReset();
}

// The category is narrowed to 16 bits, here and in the discard and dirty queries.
void ParameterModelBridge::sendSaveConfig(int category) {
  if (hardware_ != nullptr) hardware_->querySaveConfig(quint16(category));
}

void ParameterModelBridge::sendDiscardConfig(int category) {
  if (hardware_ != nullptr) hardware_->queryDiscardConfig(quint16(category));
}

void ParameterModelBridge::sendCheckDirty(int category) {
  if (hardware_ != nullptr) hardware_->queryCheckDirty(quint16(category));
}

void ParameterModelBridge::allParameterUpdate() {
  if (hardware_ == nullptr) return;
  hardware_->queryAllParameterUpdate();
  hardware_->queryDirtyFlag();
}

void ParameterModelBridge::dirtyUpdate() {
  if (hardware_ != nullptr) hardware_->queryDirtyFlag();
}

void ParameterModelBridge::setAppVersion(QVariant version) {
  // A version that is not a string is ignored, and the previous one stays.
  if (version.typeId() == QMetaType::QString) appVersion_ = version.toString();
}

QVariant ParameterModelBridge::firmwareVersion(int type) {
  static const char* const kNames[] = {"BOOT", "MAIN", "DICE"};
  if (firmwareVersionValue_ == nullptr || type < 0 || type > 2) return QString();
  const QString wanted = QString::fromLatin1(kNames[type]);
  const QString text = QString::fromUtf8(firmwareVersionValue_->getString());
  // For type 1 with the BOOT record first, characters 0 to 7 do not match; the next round finds
  // "MAIN" at 16 to 23 and returns 24 to 31 without the padding. A name not found gives an empty
  // string.
  for (qsizetype start = 0; start < text.size(); start += kRecordLength) {
    if (text.mid(start, kRecordFieldLength).trimmed() == wanted) {
      return text.mid(start + kRecordFieldLength, kRecordFieldLength).trimmed();
    }
  }
  return QString();
}

quint16 ParameterModelBridge::productId() {
  return hardware_ != nullptr ? hardware_->getProductId() : 0;
}

bool ParameterModelBridge::setBackupData(QVariant path) {
  QByteArray scene;
  // The file is read before the device is tested, and either failure returns false with nothing
  // written to the device.
  if (!GmMBDFPreset::backupData(path.toString(), scene) || hardware_ == nullptr) return false;
  return hardware_->setSceneData(reinterpret_cast<const unsigned char*>(scene.constData()),
                                 unsigned(scene.size()), true);
}

bool ParameterModelBridge::getBackupData(QVariant path) {
  if (hardware_ == nullptr) return false;
  unsigned char* data = nullptr;
  unsigned int size = 0;
  // On success the buffer is ours to free; its bytes are copied and the buffer deleted before the
  // file is saved.
  if (!hardware_->getSceneData(&data, &size, false)) return false;
  QByteArray scene(reinterpret_cast<const char*>(data), qsizetype(size));
  delete[] data;
  return GmMBDFPreset::saveBackup(path.toString(), scene);
}

// The setters below use hardware_ unchecked in their lambdas, which works because load runs only
// after the test here. The bytes last just until load returns, so it must not keep the pointer.
template <class Load>
bool ParameterModelBridge::loadPreset(const QVariant& path, Load load) {
  QByteArray bytes;
  if (!GmMBDFPreset::presetData(path.toString(), bytes) || hardware_ == nullptr) return false;
  return load(reinterpret_cast<const unsigned char*>(bytes.constData()), unsigned(bytes.size()));
}

// With bSend false the data goes into the device model without being sent, which is how
// PresetNameAccessor loads a file. The result is the model's own answer, and false means that it
// refused the data or that loadPreset failed earlier.
bool ParameterModelBridge::setMonitorEqPreset(QVariant path, bool bSend) {
  return loadPreset(path, [&](const unsigned char* data, unsigned size) {
    return hardware_->setMonitorEqData(data, size, bSend);
  });
}

bool ParameterModelBridge::setMicEqPreset(QVariant path, bool bSend) {
  return loadPreset(path, [&](const unsigned char* data, unsigned size) {
    return hardware_->setMicEqData(data, size, bSend);
  });
}

// The block number is narrowed to 16 bits, so callers must pass one from 0 to 65535.
bool ParameterModelBridge::setPresetVoicePreset(QVariant path, int blockNum, bool bSend) {
  return loadPreset(path, [&](const unsigned char* data, unsigned size) {
    return hardware_->setPresetVoiceData(data, size, quint16(blockNum), bSend);
  });
}

bool ParameterModelBridge::setGameEffectPreset(QVariant path, int blockNum, bool bSend) {
  return loadPreset(path, [&](const unsigned char* data, unsigned size) {
    return hardware_->setGameEffectData(data, size, quint16(blockNum), bSend);
  });
}
