/*
 * Stands between a device instance and the values the application reads. Notifications come in
 * from the instance, are turned into a status, function, parameter or meter index and are written
 * by the controller that owns the value; lookups go the other way, from index or tag to value.
 * Controllers exist only between initialize and terminate, and outside that time notifications are
 * dropped and lookups give null, 0 or false. The instance pointer is shared by all of this and is
 * cleared when the instance announces its end.
 */
#include "Hardware.h"

#include "FunctionValueController.h"
#include "MeterValueController.h"
#include "PrmValueController.h"
#include "StatusValueController.h"

namespace {

// Status indexes of g_statusKeys.
enum : unsigned short {
  // These numbers are positions in g_statusKeys, so a change in that table's order has to be
  // repeated here.
  kAsioAudioActive = 0,
  kFirmwareVersion = 1,
  kFinishStore = 2,
  kAsioSampleRate = 3,
  kAsioInputChannels = 4,
  kAsioOutputChannels = 5,
  kPortStatusChanging = 6,
  // Start of a run of four, 7 to 10, indexed by port kind. The type run below covers 11 to 14 in
  // the same way, so a kind of 4 would already hit the next group.
  kFirstPortEnable = 7,
  kFirstPortType = 11,
  kHdmiInfoType = 15,
  kModelIDRequestType = 16,
};

// Function indexes of g_functionKeys.
enum : unsigned short { kSaveConfig = 0, kDiscardConfig = 1, kFactoryReset = 2 };

}  // namespace

// Only stores the pointer, which may be null; registration waits for initialize.
Hardware::Hardware(Instance* instance) : instance_(instance) {}

// Defined here because the header only declares the controller classes, and deleting them through
// unique_ptr needs their full types.
Hardware::~Hardware() = default;

const char* Hardware::getMiddleWareVersion() {
  return "1.0.0b0";
}

// Stops at the first step that fails and leaves the earlier ones in place, so terminate is needed
// after a failure too.
bool Hardware::initialize() {
  // From here on notifications may arrive while the controllers are still null; the checks in the
  // handlers drop them.
  if (instance_ != nullptr && !instance_->registerNotification(this)) return false;
  numSpecs_ = std::make_unique<NumSpecContainer>(this);
  if (!numSpecs_->initialize()) return false;
  strSpecs_ = std::make_unique<StrSpecContainer>(this);
  if (!strSpecs_->initialize()) return false;
  prmController_ = std::make_unique<PrmValueController>(this);
  if (!prmController_->initialize()) return false;
  meterController_ = std::make_unique<MeterValueController>(this);
  if (!meterController_->initialize()) return false;
  statusController_ = std::make_unique<StatusValueController>(this);
  if (!statusController_->initialize()) return false;
  functionController_ = std::make_unique<FunctionValueController>(this);
  if (!functionController_->initialize()) return false;
  // The handlers are called directly to fill in the current state, since anything reported before
  // the status controller existed was lost. This has to stay behind the creation of that
  // controller.
  if (instance_ != nullptr) {
    notifyInstanceChangedAsioAudioActive(instance_->isAsioAudioActive(), instance_);
    notifyInstanceChangedAsioSamplerate(instance_->getAsioSampleRate(), instance_);
    notifyInstanceFirmversion(instance_->getFirmwareVersion(), instance_);
  }
  return true;
}

bool Hardware::terminate() {
  // Lets a controller end its work before it is deleted, and skips one that was never made, so
  // terminate also works after a half-finished initialize.
  const auto release = [](auto& controller) {
    if (!controller) return;
    controller->terminate();
    controller.reset();
  };
  release(statusController_);
  release(functionController_);
  release(meterController_);
  release(prmController_);
  const auto clear = [](auto& container) {
    if (!container) return;
    container->clear();
    container.reset();
  };
  // The containers were built before the controllers and go after them, so no controller outlives
  // them.
  clear(strSpecs_);
  clear(numSpecs_);
  // Until this call a notification can still arrive, but it finds null controllers and is dropped.
  // The result is false once the instance has reported its end, even though everything above was
  // released.
  return instance_ != nullptr && instance_->unregisterNotification(this);
}

// Needs a finished initialize: the dirty flags and undumped items are mapped through the parameter
// controller, and without it those requests are left out while the others still go to the
// instance.
void Hardware::initialSyncProcedure() {
  if (instance_ == nullptr) return;
  instance_->queryAllPrms();
  queryDirtyFlag();
  queryUndumpedItems();
  instance_->queryPortStatus();
  instance_->queryFirmwareVersion();
  instance_->queryModelIDRequest();
}

// The flag is stored as 0 or 1 under sub index 0, as are the other single status numbers.
void Hardware::notifyInstanceChangedAsioAudioActive(bool active, IInstance*) {
  if (statusController_) statusController_->notifyStatusUpdated(kAsioAudioActive, 0, active);
}

void Hardware::notifyInstanceFirmversion(std::string version, IInstance*) {
  if (statusController_) statusController_->notifyStatusUpdated(kFirmwareVersion, version);
}

void Hardware::notifyInstanceAllData() {}

// The value takes an int, so a result of 0xFFFFFFFF is stored as -1.
void Hardware::notifyInstanceFinishedStore(unsigned int result, IInstance*) {
  if (statusController_) statusController_->notifyStatusUpdated(kFinishStore, 0, int(result));
}

void Hardware::notifyInstanceChangedAsioSamplerate(unsigned int rate, IInstance*) {
  if (statusController_) statusController_->notifyStatusUpdated(kAsioSampleRate, 0, int(rate));
}

void Hardware::notifyInstanceChangedAsioInputChannels(unsigned short count, IInstance*) {
  if (statusController_) statusController_->notifyStatusUpdated(kAsioInputChannels, 0, count);
}

void Hardware::notifyInstanceChangedAsioOutputChannels(unsigned short count, IInstance*) {
  if (statusController_) statusController_->notifyStatusUpdated(kAsioOutputChannels, 0, count);
}

void Hardware::notifyInstancePrmUpdate(unsigned short id, unsigned short channel, int value,
                                       std::string text, IInstance*) {
  if (prmController_) prmController_->notifyPrmUpdated(id, channel, value, std::move(text));
}

void Hardware::notifyInstancePrmPropertyUpdate(unsigned short id, unsigned short channel,
                                               int minimum, int maximum, int defaultValue,
                                               bool flag, std::string text, IInstance*) {
  if (prmController_) {
    prmController_->notifyPrmPropertyUpdated(id, channel, minimum, maximum, defaultValue, flag,
                                             std::move(text));
  }
}

// The array is handed on as it came, without a copy here, so it has to stay valid for the whole
// call.
void Hardware::notifyInstanceMeterLvlUpdate(unsigned int* levels, unsigned int count, IInstance*) {
  if (meterController_) meterController_->notifyMeterLvlUpdated(levels, count);
}

void Hardware::notifyInstanceMeterDbUpdate(unsigned int* values, unsigned int count, IInstance*) {
  if (meterController_) meterController_->notifyMeterDbUpdated(values, count);
}

void Hardware::notifyFunctionSaveConfig(unsigned int result) {
  if (functionController_) functionController_->notifyConfigCommand(kSaveConfig, int(result));
}

void Hardware::notifyFunctionDiscardConfig(unsigned int result) {
  if (functionController_) functionController_->notifyConfigCommand(kDiscardConfig, int(result));
}

// The notification carries no result, so 0 is stored in its place.
void Hardware::notifyFunctionFactoryReset() {
  if (functionController_) functionController_->notifyConfigCommand(kFactoryReset, 0);
}

void Hardware::notifyHdmiInfo(unsigned char* bytes, unsigned int size) {
  if (statusController_) statusController_->notifyStatusUpdated(kHdmiInfoType, bytes, size);
}

void Hardware::notifyModelIDRequest(unsigned short modelId) {
  if (statusController_) statusController_->notifyStatusUpdated(kModelIDRequestType, 0, modelId);
}

// Ignores the end of any other instance. Both sides are compared as IInstance pointers, because
// the address of a base can differ from that of the whole object. Afterwards the values can still
// be read, but nothing is forwarded and terminate no longer unregisters.
void Hardware::notifyInstanceWillTerminate(IInstance* instance) {
  if (instance_ != nullptr && instance == static_cast<IInstance*>(instance_)) instance_ = nullptr;
}

// Writes 1 to the same item that notifyInstancePortStatusChangeEnd sets back to 0, so a reader can
// tell that port values are in the middle of changing.
void Hardware::notifyInstancePortStatusChangeStart() {
  if (statusController_) statusController_->notifyStatusUpdated(kPortStatusChanging, 0, 1);
}

// The kind selects the status item and the port its sub index: kind 3, port 1 goes to item 10, sub
// 1. The kind is not checked and must be 0 to 3.
void Hardware::notifyInstancePortEnableChanged(unsigned short kind, unsigned short port,
                                               unsigned short value) {
  if (statusController_) {
    statusController_->notifyStatusUpdated(static_cast<unsigned short>(kFirstPortEnable + kind),
                                           port, value);
  }
}

// Kind 2 lands on item 13; the same limit of 0 to 3 applies, since 15 is already the HDMI
// information.
void Hardware::notifyInstancePortTypeChanged(unsigned short kind, unsigned short port,
                                             unsigned short value) {
  if (statusController_) {
    statusController_->notifyStatusUpdated(static_cast<unsigned short>(kFirstPortType + kind), port,
                                           value);
  }
}

void Hardware::notifyInstancePortStatusChangeEnd() {
  if (statusController_) statusController_->notifyStatusUpdated(kPortStatusChanging, 0, 0);
}

void Hardware::notifyInstanceChangedAvailable(bool, IInstance*) {}

void Hardware::notifyStatusDirtyCleared() {}

Velmor::IValue* Hardware::getIValue(ePRM_INDEX index, int channel) {
  return prmController_ ? prmController_->getIValue(index, channel) : nullptr;
}

Velmor::IValue* Hardware::getIValue(ePRM_INDEX index, int bus, int channel) {
  return prmController_ ? prmController_->getIValue(index, bus, channel) : nullptr;
}

Velmor::IValue* Hardware::getIValue(eMETER_INDEX index, int channel, bool peak) {
  return meterController_ ? meterController_->getIValue(index, channel, peak) : nullptr;
}

Velmor::IValue* Hardware::getIValue(eSTATUS_INDEX index, int sub) {
  return statusController_ ? statusController_->getIValue(index, sub) : nullptr;
}

Velmor::IValue* Hardware::getIValue(eFUNCTION_INDEX index, int sub) {
  return functionController_ ? functionController_->getIValue(index, sub) : nullptr;
}

// The first controller that knows the tag wins. The function controller is left out because its
// tags can equal those of status items, and a hit there could not be told apart.
Velmor::IValue* Hardware::getIValueByTag(int tag) {
  ValueControllerBase* const controllers[] = {prmController_.get(), meterController_.get(),
                                              statusController_.get()};
  for (ValueControllerBase* controller : controllers) {
    Velmor::IValue* found = controller ? controller->getIValueByTag(tag) : nullptr;
    if (found != nullptr) return found;
  }
  return nullptr;
}

// Function values are included here, so the total can be higher than the number of values
// getIValueByTag reaches.
int Hardware::countValues() {
  int count = 0;
  ValueControllerBase* const controllers[] = {prmController_.get(), meterController_.get(),
                                              statusController_.get(), functionController_.get()};
  for (ValueControllerBase* controller : controllers) {
    if (controller) count += controller->countValues();
  }
  return count;
}

bool Hardware::getPrmIdChByTag(unsigned short& id, unsigned short& channel, int tag) {
  return prmController_ && prmController_->getPrmIdChByTag(id, channel, tag);
}

// The controller reports the index as a plain number, so it goes through a local key and the
// caller's index is only written on success.
bool Hardware::getPrmIdxByTag(ePRM_INDEX& index, unsigned short& bus, unsigned short& channel,
                              int tag) {
  unsigned short key = 0;
  if (!prmController_ || !prmController_->getPrmIdxByTag(key, bus, channel, tag)) return false;
  index = ePRM_INDEX(key);
  return true;
}

int Hardware::getPrmBusCount(ePRM_INDEX index) {
  return prmController_ ? prmController_->getPrmBusCount(index) : 0;
}

int Hardware::getPrmChCount(ePRM_INDEX index, int bus) {
  return prmController_ ? prmController_->getPrmChCount(index, bus) : 0;
}

bool Hardware::getPrmDispStrList(std::vector<std::string>& list, ePRM_INDEX index) {
  return prmController_ && prmController_->getPrmDispStrList(list, index);
}

// Turns the application's index, bus and channel into the id and channel that the instance works
// with. Single-parameter queries and isPrmValid both depend on it.
bool Hardware::mapPrm(unsigned short& id, unsigned short& channel, ePRM_INDEX index, int bus,
                      int keyChannel) {
  return prmController_ && prmController_->getPrmIdChByPrmIdx(id, channel, index, bus, keyChannel);
}

// The form without a bus means bus 0.
bool Hardware::isPrmValid(ePRM_INDEX index, int channel) {
  return isPrmValid(index, 0, channel);
}

// The order matters: the instance is checked first, then mapPrm fills in id and idChannel, and
// only then is the instance asked about them.
bool Hardware::isPrmValid(ePRM_INDEX index, int bus, int channel) {
  unsigned short id = 0;
  unsigned short idChannel = 0;
  return instance_ != nullptr && mapPrm(id, idChannel, index, bus, channel) &&
         instance_->isPrmValid(id, idChannel);
}

int Hardware::getMeterChCount(eMETER_INDEX index) {
  return meterController_ ? meterController_->getMeterChCount(index) : 0;
}

int Hardware::getMeterTypeCount(eMETER_INDEX index, int channel) {
  return meterController_ ? meterController_->getMeterTypeCount(index, channel) : 0;
}

// Without the container, before initialize or after terminate, this is false and value stays as it
// was.
bool Hardware::getNumSpec(unsigned short& value, eNUMSPEC_INDEX index, int sub) {
  return numSpecs_ && numSpecs_->getValue(value, index, sub);
}

int Hardware::countNumSpec(eNUMSPEC_INDEX index) {
  return numSpecs_ ? numSpecs_->getCount(index) : 0;
}

bool Hardware::getStrSpec(const char*& value, eSTRSPEC_INDEX index, int sub) {
  return strSpecs_ && strSpecs_->getValue(value, index, sub);
}

int Hardware::countStrSpec(eSTRSPEC_INDEX index) {
  return strSpecs_ ? strSpecs_->getCount(index) : 0;
}
