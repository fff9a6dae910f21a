// The facade's forwards to its device instance: requests, state, chunk data
// and ports. Each does nothing (false, 0, null) without instance.

#include "Hardware.h"
#include "PrmValueController.h"

namespace {

// dirty_flag_mic, dirty_mic_fx, dirty_game_fx, dirty_monitor, dirty_streming.
constexpr int kDirtyFlags[] = {264, 265, 266, 267, 268};
// strm_out_mute, strm_mode: live settings that no dump carries.
constexpr int kUndumpedItems[] = {275, 279};

// The port kinds passed to setPortEnable. They are not consecutive: 2 is not used here.
enum : unsigned short { kInputPorts = 0, kPlaybackPorts = 1, kOutputPorts = 3 };

}  // namespace

// Needs no mapping, so unlike the single queries it does not depend on the parameter controller.
void Hardware::queryAllParameterUpdate() {
  if (instance_ != nullptr) instance_->queryAllPrms();
}

// Asks for bus 0, matching the isPrmValid form without a bus.
void Hardware::queryParameterUpdate(ePRM_INDEX index, int channel) {
  queryParameterUpdate(index, 0, channel);
}

// The instance knows ids, not indexes, so the request is mapped first. With no instance, no
// parameter controller or no mapping, nothing is sent and the caller is not told.
void Hardware::queryParameterUpdate(ePRM_INDEX index, int bus, int channel) {
  unsigned short id = 0;
  unsigned short idChannel = 0;
  if (instance_ != nullptr && mapPrm(id, idChannel, index, bus, channel)) {
    instance_->queryPrm(id, idChannel);
  }
}

// The channel count is read again for each bus because it may differ: one bus with 2 channels and
// one with 3 make five requests. Before initialize the bus count is 0 and the loop does not run.
void Hardware::queryParameterAllBusChUpdate(ePRM_INDEX index) {
  const int buses = getPrmBusCount(index);
  for (int bus = 0; bus < buses; ++bus) {
    const int channels = getPrmChCount(index, bus);
    for (int channel = 0; channel < channels; ++channel) queryParameterUpdate(index, bus, channel);
  }
}

// The table holds parameter indexes, not ids, so each one still passes through the mapping and an
// unmapped one is skipped while the rest go out.
void Hardware::queryDirtyFlag() {
  for (int flag : kDirtyFlags) queryParameterUpdate(ePRM_INDEX(flag), 0, 0);
}

// Works like queryDirtyFlag, with bus 0 and channel 0 for each item.
void Hardware::queryUndumpedItems() {
  for (int item : kUndumpedItems) queryParameterUpdate(ePRM_INDEX(item), 0, 0);
}

void Hardware::queryPortStatus() {
  if (instance_ != nullptr) instance_->queryPortStatus();
}

void Hardware::queryFirmwareVersion() {
  if (instance_ != nullptr) instance_->queryFirmwareVersion();
}

void Hardware::queryModelIDRequest() {
  if (instance_ != nullptr) instance_->queryModelIDRequest();
}

void Hardware::queryStartMeter() {
  if (instance_ != nullptr) instance_->queryStartMeter();
}

void Hardware::queryStopMeter() {
  if (instance_ != nullptr) instance_->queryStopMeter();
}

void Hardware::querySendActiveSense() {
  if (instance_ != nullptr) instance_->querySendActiveSense();
}

void Hardware::queryHDMIInfo() {
  if (instance_ != nullptr) instance_->queryHDMIInfo();
}

// The slot is cut to 16 bits, so -1 becomes 65535 and 65536 becomes 0; callers have to pass a slot
// in range. The same holds for discard and the dirty check. No result comes back here:
// notifyFunctionSaveConfig stores it once it is reported.
void Hardware::querySaveConfig(int slot) {
  if (instance_ != nullptr) instance_->querySaveConfig(static_cast<unsigned short>(slot));
}

void Hardware::queryDiscardConfig(int slot) {
  if (instance_ != nullptr) instance_->queryDiscardConfig(static_cast<unsigned short>(slot));
}

// Completion shows up through notifyFunctionFactoryReset, not as a return value.
void Hardware::queryFactoryReset() {
  if (instance_ != nullptr) instance_->queryFactoryReset();
}

void Hardware::queryCheckDirty(int slot) {
  if (instance_ != nullptr) instance_->queryCheckDirty(static_cast<unsigned short>(slot));
}

void Hardware::queryUsageStatus() {}

void Hardware::setPrmSyncEnable(bool enable) {
  if (instance_ != nullptr) instance_->setPrmSyncEnable(enable);
}

void Hardware::setPrmSyncReqID(unsigned short id) {
  if (instance_ != nullptr) instance_->setPrmSyncReqID(id);
}

// A 0 may mean that there is no instance or that the instance itself returned 0; the caller cannot
// tell which.
unsigned short Hardware::getPrmSyncReqID() {
  return instance_ != nullptr ? instance_->getPrmSyncReqID() : 0;
}

void Hardware::setClearDirtyIfReceiveAllData(bool clear) {
  if (instance_ != nullptr) instance_->setClearDirtyIfReceiveAllData(clear);
}

// Without an instance this is false, so a lost device looks like one with no changes.
bool Hardware::isPrmDirty() {
  return instance_ != nullptr && instance_->isPrmDirty();
}

void Hardware::clearPrmDirty() {
  if (instance_ != nullptr) instance_->clearPrmDirty();
}

void Hardware::setPrmDirty(bool dirty) {
  if (instance_ != nullptr) instance_->setPrmDirty(dirty);
}

bool Hardware::isAsioAudioActive() {
  return instance_ != nullptr && instance_->isAsioAudioActive();
}

unsigned short Hardware::countAsioInputChannels() {
  return instance_ != nullptr ? instance_->countAsioInputChannels() : 0;
}

unsigned short Hardware::countAsioOutputChannels() {
  return instance_ != nullptr ? instance_->countAsioOutputChannels() : 0;
}

unsigned short Hardware::getStackId() {
  return instance_ != nullptr ? instance_->getStackId() : 0;
}

bool Hardware::isAvailable() {
  return instance_ != nullptr && instance_->isAvailable();
}

// The product id is the one the instance reports for its ASIO side.
unsigned short Hardware::getProductId() {
  return instance_ != nullptr ? instance_->getAsioPID() : 0;
}

// Turns null as soon as the instance reports its end, so callers should fetch and check it each
// time instead of keeping the pointer.
IMemAPI* Hardware::mem() {
  return instance_ != nullptr ? instance_->mem() : nullptr;
}

IModelInfo* Hardware::info() {
  return instance_ != nullptr ? instance_->info() : nullptr;
}

bool Hardware::isValid() {
  return instance_ != nullptr && instance_->isValid();
}

// The separate bool keeps a library index of 0 apart from having no instance; in that second case
// type is left untouched.
bool Hardware::getBulkLibType(unsigned short& type) {
  if (instance_ == nullptr) return false;
  type = instance_->libraryIndex();
  return true;
}

// Reports like getBulkLibType: index is only written when there is an instance.
bool Hardware::getModelIndex(unsigned short& index) {
  if (instance_ == nullptr) return false;
  index = instance_->modelIndex();
  return true;
}

bool Hardware::updatePrmSyncEnable() {
  return false;
}

bool Hardware::registerToRealHardware() {
  return false;
}

bool Hardware::unregisterFromRealHardware() {
  return false;
}

// The result is false without an instance, otherwise whatever the instance answers; the send flag
// is passed on unchanged.
bool Hardware::setSceneData(const unsigned char* data, unsigned int size, bool send) {
  return instance_ != nullptr && instance_->setSceneData(data, size, send);
}

// Without an instance neither output is written, so the caller must check the result before using
// or deleting the data. On success the copy is the caller's to free with delete[]. The other chunk
// getters follow the same rule.
bool Hardware::getSceneData(unsigned char** data, unsigned int* size, bool flag) {
  return instance_ != nullptr && instance_->getSceneData(data, size, flag);
}

bool Hardware::setMonitorEqData(const unsigned char* data, unsigned int size, bool send) {
  return instance_ != nullptr && instance_->setMonitorEqData(data, size, send);
}

bool Hardware::getMonitorEqData(unsigned char** data, unsigned int* size) {
  return instance_ != nullptr && instance_->getMonitorEqData(data, size);
}

bool Hardware::setMicEqData(const unsigned char* data, unsigned int size, bool send) {
  return instance_ != nullptr && instance_->setMicEqData(data, size, send);
}

bool Hardware::getMicEqData(unsigned char** data, unsigned int* size) {
  return instance_ != nullptr && instance_->getMicEqData(data, size);
}

// The slot already has the instance's 16-bit type, so unlike querySaveConfig nothing is cut here;
// a caller holding an int narrows it at the call.
bool Hardware::setPresetVoiceData(const unsigned char* data, unsigned int size, unsigned short slot,
                                  bool send) {
  return instance_ != nullptr && instance_->setPresetVoiceData(data, size, slot, send);
}

bool Hardware::getPresetVoiceData(unsigned char** data, unsigned int* size, unsigned short slot) {
  return instance_ != nullptr && instance_->getPresetVoiceData(data, size, slot);
}

bool Hardware::setGameEffectData(const unsigned char* data, unsigned int size, unsigned short slot,
                                 bool send) {
  return instance_ != nullptr && instance_->setGameEffectData(data, size, slot, send);
}

bool Hardware::getGameEffectData(unsigned char** data, unsigned int* size, unsigned short slot) {
  return instance_ != nullptr && instance_->getGameEffectData(data, size, slot);
}

// The port is cut to 16 bits without a check, so a negative number turns into a large port number.
// The playback and output forms differ only in the kind they pass.
void Hardware::setInputPortEnable(int port, bool enable) {
  if (instance_ != nullptr) {
    instance_->setPortEnable(kInputPorts, static_cast<unsigned short>(port), enable);
  }
}

void Hardware::setPlaybackPortEnable(int port, bool enable) {
  if (instance_ != nullptr) {
    instance_->setPortEnable(kPlaybackPorts, static_cast<unsigned short>(port), enable);
  }
}

// Uses kind 3, not the 2 that counting on from playback would suggest.
void Hardware::setOutputPortEnable(int port, bool enable) {
  if (instance_ != nullptr) {
    instance_->setPortEnable(kOutputPorts, static_cast<unsigned short>(port), enable);
  }
}

void Hardware::allPortEnable() {}
