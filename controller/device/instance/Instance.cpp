/*
 * Runs the life of a device instance and turns the reports of its async handler and model plug-in
 * into observer calls. initialize builds the handler, registers this object with it and opens the
 * port; terminate undoes that. Reports then arrive through the notifyStatus, meter, function and
 * parameter methods, which update the cache where there is one and pass the news on. The firmware
 * version is held back until the all-data report, and only then does the instance become
 * available.
 */
#include "Instance.h"

#include <ModelInterfaces.h>

Instance::Instance(IMemAPI* memApi) : memApi_(memApi) {}

Instance::~Instance() {
  // The handler works with the plug-in, so it must be gone before the plug-in is deleted below.
  terminate();
  releaseBulkDevice();
  deleteModelInfo(modelInfo_);
  deleteMemAPI(memApi_);
}

void Instance::releaseBulkDevice() {
  // After a successful open the pointer is already null, so the reference is not released twice.
  if (bulkDevice_ != nullptr) bulkDevice_->Release();
  bulkDevice_ = nullptr;
}

IAsyncHandler* Instance::createAsyncHandler() {
  // An override must also return an AsyncHandler, because initialize casts the result to that type
  // and fails otherwise.
  return new AsyncHandler(memApi_);
}

bool Instance::initialize() {
  // Whatever fails, the device reference is not kept: it either went to the
  // handler's bridge or is released, so the bulk library can go away.
  const auto fail = [this](AsyncHandler* handler) {
    delete handler;
    releaseBulkDevice();
    return false;
  };
  if (memApi_ == nullptr) return fail(nullptr);
  // Model information from an earlier attempt is kept and used again, so a retry after a failure
  // does not create it twice.
  if (modelInfo_ == nullptr && (!createModelInfo(modelInfo_, memApi_) || modelInfo_ == nullptr)) {
    return fail(nullptr);
  }
  IAsyncHandler* made = createAsyncHandler();
  if (made == nullptr) return fail(nullptr);
  auto* handler = dynamic_cast<AsyncHandler*>(made);
  if (handler == nullptr) return fail(nullptr);
  // The observers go in before the port opens, so that reports arriving right after the opening
  // find a receiver.
  if (!handler->registerMeterObserver(this) || !handler->registerStatusObserver(this) ||
      !handler->registerFunctionObserver(this)) {
    return fail(handler);
  }
  // Without a bulk device the instance still initializes, but no port is opened.
  if (bulkDevice_ != nullptr) {
    if (!handler->openPort(bulkDevice_)) return fail(handler);
    // The device bridge holds the reference now.
    bulkDevice_ = nullptr;
  }
  // Set only after every step has succeeded, so isValid stays false and terminate has nothing to
  // do after a failed first attempt.
  asyncHandler_ = handler;
  memApi_->SetAsyncHandler(handler);
  return true;
}

bool Instance::terminate() {
  if (asyncHandler_ == nullptr) return true;
  // The plug-in lets go of the handler first; otherwise it would keep a pointer to a deleted
  // object.
  if (memApi_ != nullptr) memApi_->SetAsyncHandler(nullptr);
  asyncHandler_->closePort();
  delete asyncHandler_;
  asyncHandler_ = nullptr;
  return true;
}

bool Instance::registerNotification(IInstanceNotification* observer) {
  // The base class must be named here, or the method would call itself without end.
  return TNotificationContainer<IInstanceNotification>::registerNotification(observer);
}

bool Instance::unregisterNotification(IInstanceNotification* observer) {
  return TNotificationContainer<IInstanceNotification>::unregisterNotification(observer);
}

void Instance::idle() {
  if (asyncHandler_ != nullptr) asyncHandler_->idle();
}

void Instance::setAvailable(bool available) {
  // Observers hear of real changes only. The new state is stored before they are called, so one
  // that asks isAvailable gets the new answer.
  if (available_ == available) return;
  available_ = available;
  notify([&](IInstanceNotification* observer) {
    observer->notifyInstanceChangedAvailable(available, this);
  });
}

void Instance::notifyMeterLvlUpdated(unsigned int* levels, unsigned int count) {
  // Meter data is neither cached nor compared, so each report goes out, even one equal to the
  // last.
  notify([&](IInstanceNotification* observer) {
    observer->notifyInstanceMeterLvlUpdate(levels, count, this);
  });
}

void Instance::notifyMeterDbUpdated(unsigned int* values, unsigned int count) {
  notify([&](IInstanceNotification* observer) {
    observer->notifyInstanceMeterDbUpdate(values, count, this);
  });
}

int Instance::prmUpdate(uint16_t id, uint16_t channel, int32_t value, const char* text) {
  // The plug-in's call is passed to the instance's own form; the plug-in gets 0 whatever the
  // observers do.
  notifyPrmUpdate(id, channel, value, text);
  return 0;
}

int Instance::prmPropertyUpdate(uint16_t id, uint16_t channel, int32_t minimum, int32_t maximum,
                                int32_t defaultValue, bool valid, const char* name) {
  notifyPrmPropertyUpdate(id, channel, minimum, maximum, defaultValue, valid, name);
  return 0;
}

void Instance::notifyPrmUpdate(unsigned short id, unsigned short channel, int value,
                               const char* text) {
  // A std::string must not be built from a null pointer, so null becomes an empty text.
  const std::string copy = text != nullptr ? text : "";
  notify([&](IInstanceNotification* observer) {
    observer->notifyInstancePrmUpdate(id, channel, value, copy, this);
  });
}

void Instance::notifyPrmPropertyUpdate(unsigned short id, unsigned short channel, int minimum,
                                       int maximum, int defaultValue, bool flag, const char* text) {
  const std::string copy = text != nullptr ? text : "";
  notify([&](IInstanceNotification* observer) {
    observer->notifyInstancePrmPropertyUpdate(id, channel, minimum, maximum, defaultValue, flag,
                                              copy, this);
  });
}

void Instance::notifyFunctionSaveConfig(unsigned int result) {
  notify([&](IInstanceNotification* observer) { observer->notifyFunctionSaveConfig(result); });
}

void Instance::notifyFunctionDiscardConfig(unsigned int result) {
  notify([&](IInstanceNotification* observer) { observer->notifyFunctionDiscardConfig(result); });
}

void Instance::notifyFunctionFactoryReset() {
  notify([](IInstanceNotification* observer) { observer->notifyFunctionFactoryReset(); });
}

void Instance::notifyStatusAsioVID(unsigned short vendorId) {
  // The vendor, product and stack ids and the device path are only cached; no observer is told, so
  // callers have to ask for them.
  vendorId_ = vendorId;
}

void Instance::notifyStatusAsioPID(unsigned short productId) {
  productId_ = productId;
}

void Instance::notifyStatusAsioDevPath(std::wstring path) {
  if (path != devicePath_) devicePath_ = std::move(path);
}

void Instance::notifyStatusAsioSampleRate(unsigned int rate) {
  // The cache starts at 0, so a first report of 0 is not announced. With 48000 stored, another
  // 48000 is silent and 44100 is told.
  if (rate == sampleRate_) return;
  sampleRate_ = rate;
  notify([&](IInstanceNotification* observer) {
    observer->notifyInstanceChangedAsioSamplerate(rate, this);
  });
}

void Instance::notifyStatusAsioInputChannels(unsigned short count) {
  if (count == inputChannels_) return;
  inputChannels_ = count;
  notify([&](IInstanceNotification* observer) {
    observer->notifyInstanceChangedAsioInputChannels(count, this);
  });
}

void Instance::notifyStatusAsioOutputChannels(unsigned short count) {
  if (count == outputChannels_) return;
  outputChannels_ = count;
  notify([&](IInstanceNotification* observer) {
    observer->notifyInstanceChangedAsioOutputChannels(count, this);
  });
}

void Instance::notifyStatusAsioAudioActive(bool active) {
  if (active == audioActive_) return;
  audioActive_ = active;
  notify([&](IInstanceNotification* observer) {
    observer->notifyInstanceChangedAsioAudioActive(active, this);
  });
}

void Instance::notifyStatusAsioStackId(unsigned short stackId) {
  stackId_ = stackId;
}

// Before the dump the version is only held, and a later early one replaces it. After the dump a
// new version is announced and the instance becomes available.
void Instance::notifyStatusFirmwareVersion(std::string version) {
  if (!allDataIn_) {
    heldFirmwareVersion_ = std::move(version);
    return;
  }
  if (version != firmwareVersion_) {
    firmwareVersion_ = version;
    notify([&](IInstanceNotification* observer) {
      observer->notifyInstanceFirmversion(firmwareVersion_, this);
    });
  }
  // Outside the comparison on purpose of order: the version is told first, and an unchanged
  // version still makes the instance available.
  setAvailable(true);
}

void Instance::notifyStatusStoreFinished(unsigned int) {}

void Instance::notifyStatusDirtyCleared() {
  notify([](IInstanceNotification* observer) { observer->notifyStatusDirtyCleared(); });
}

void Instance::notifyStatusAllData() {
  // Must be set before the held version is replayed below, or that call would just hold it again.
  allDataIn_ = true;
  notify([](IInstanceNotification* observer) { observer->notifyInstanceAllData(); });
  if (heldFirmwareVersion_) {
    // Taken out and cleared before the replay, so a later all-data report does not tell it again.
    // The observers' order is thus all data, version, available.
    std::string version = std::move(*heldFirmwareVersion_);
    heldFirmwareVersion_.reset();
    notifyStatusFirmwareVersion(std::move(version));
  }
}

void Instance::notifyStatusPortStatusChangeStart() {
  notify([](IInstanceNotification* observer) { observer->notifyInstancePortStatusChangeStart(); });
}

// Compares a port report with the stored one and announces each port that differs. With enables 1,
// 1 stored for a kind and 1, 0 reported with the same types, only port 1's enable change is told.
void Instance::notifyStatusPortStatusChanged(unsigned short kind, unsigned short count,
                                             unsigned short* enables, unsigned short* types) {
  // An unusable report leaves the stored state as it was.
  if (count == 0 || enables == nullptr || types == nullptr) return;
  std::vector<unsigned short> newEnables(enables, enables + count);
  std::vector<unsigned short> newTypes(types, types + count);
  // An unknown kind gets an empty entry here. Its size differs from count, so every port counts as
  // changed.
  const std::vector<unsigned short>& oldEnables = portEnables_[kind];
  const std::vector<unsigned short>& oldTypes = portTypes_[kind];
  // A first report of a kind, or one with another count, announces every port.
  const auto differs = [count](const std::vector<unsigned short>& stored, unsigned short i,
                               unsigned short value) {
    // The size test comes first and keeps the index inside the stored vector.
    return stored.size() != count || stored[i] != value;
  };
  for (unsigned short i = 0; i < count; ++i) {
    notify([&](IInstanceNotification* observer) {
      if (differs(oldEnables, i, newEnables[i])) {
        observer->notifyInstancePortEnableChanged(kind, i, newEnables[i]);
      }
      if (differs(oldTypes, i, newTypes[i])) {
        observer->notifyInstancePortTypeChanged(kind, i, newTypes[i]);
      }
    });
  }
  // Stored only after the loop, so every observer is compared against the same old state.
  portEnables_[kind] = std::move(newEnables);
  portTypes_[kind] = std::move(newTypes);
}

void Instance::notifyStatusPortStatusChangeEnd() {
  notify([](IInstanceNotification* observer) { observer->notifyInstancePortStatusChangeEnd(); });
}

void Instance::notifyHdmiInfo(unsigned char* bytes, unsigned int size) {
  notify([&](IInstanceNotification* observer) { observer->notifyHdmiInfo(bytes, size); });
}

void Instance::notifyModelIDRequest(unsigned short modelId) {
  notify([&](IInstanceNotification* observer) { observer->notifyModelIDRequest(modelId); });
}
