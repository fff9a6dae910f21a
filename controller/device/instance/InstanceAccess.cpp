// The device instance's commands and data access.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Instance.h"

namespace {

// Size in bytes of the stack buffers handed to the plug-in for names and display texts.
constexpr uint16_t kTextBufferSize = 256;
// Elements 0 to 254 are read, so a text has at most 255 characters.
constexpr uint16_t kLastTextElement = 254;

bool succeeded(HRESULT result) {
  // Negative codes are failures. S_FALSE, which is 1, counts as success here, so calls where it
  // means no need a stricter test.
  return result >= 0;
}

// The plug-in's channel count and name lookups answer 1, not a negative
// code, for an id without an item.
bool found(HRESULT result) {
  // With the plain success test an answer of 1 would pass as a hit.
  return result == S_OK;
}

// Runs one of the plug-in's block getters; a block it fills becomes the
// caller's new[] copy, and the plug-in's block is freed.
template <class Get>
bool copyBlock(IMemAPI* memApi, unsigned char** data, unsigned int* size, Get&& get) {
  // All three pointers are checked before the getter runs, so no block is fetched that could not
  // be handed over.
  if (memApi == nullptr || data == nullptr || size == nullptr) return false;
  uint8_t* block = nullptr;
  uint32_t length = 0;
  const HRESULT result = get(*memApi, &block, &length);
  // An empty block counts as a failure. The getter may have allocated one all the same, so it is
  // freed; free accepts null.
  if (!succeeded(result) || block == nullptr || length == 0) {
    std::free(block);
    return false;
  }
  // The caller gets memory to release with delete[], while the plug-in's block needs free. The
  // outputs are written only after the copy is complete.
  auto* copy = new unsigned char[length];
  std::memcpy(copy, block, length);
  std::free(block);
  *data = copy;
  *size = length;
  return true;
}

}  // namespace

bool Instance::setPrm(unsigned short id, unsigned short channel, int value) {
  // True means that the plug-in accepted the call; a positive code counts as well.
  return memApi_ != nullptr && succeeded(memApi_->SetPrm(id, channel, value, 0, 0, true));
}

bool Instance::getPrm(unsigned short id, unsigned short channel, int* value) {
  return memApi_ != nullptr && succeeded(memApi_->GetPrm(id, channel, value, 0));
}

bool Instance::getPrmChNum(unsigned short id, unsigned short* count) {
  // The plug-in writes straight into the caller's count, so its content means nothing after false.
  return memApi_ != nullptr && count != nullptr && found(memApi_->GetPrmChNum(id, *count));
}

bool Instance::getPrmNameStr(unsigned short id, unsigned short channel, std::string& name) {
  if (memApi_ == nullptr) return false;
  char buffer[kTextBufferSize] = {};
  if (!found(memApi_->GetPrmNameStr(id, channel, buffer, kTextBufferSize))) return false;
  // The buffer starts zeroed and the length is capped at 256, so even a name that fills it without
  // a terminator is read within bounds. On failure the caller's string stays as it was.
  name.assign(buffer, strnlen(buffer, kTextBufferSize));
  return true;
}

bool Instance::getPrmMinMax(unsigned short id, unsigned short channel, int* minimum, int* maximum) {
  return memApi_ != nullptr && succeeded(memApi_->GetPrmMinMax(id, channel, minimum, maximum));
}

bool Instance::getPrmDef(unsigned short id, unsigned short channel, int* defaultValue) {
  return memApi_ != nullptr && succeeded(memApi_->GetPrmDef(id, channel, defaultValue));
}

bool Instance::getPrmDispStr(unsigned short id, unsigned short channel, int value,
                             std::string& text) {
  if (memApi_ == nullptr) return false;
  char buffer[kTextBufferSize] = {};
  // Uses the plain success test, unlike the name lookup, so a positive code still delivers the
  // text.
  if (!succeeded(memApi_->GetStringFromValue(id, channel, value, buffer, kTextBufferSize))) {
    return false;
  }
  text.assign(buffer, strnlen(buffer, kTextBufferSize));
  return true;
}

bool Instance::isNeedUpdate(unsigned short id, unsigned short channel) {
  return memApi_ != nullptr && succeeded(memApi_->IsNeedUpdate(id, channel));
}

bool Instance::isPrmValid(unsigned short id, unsigned short channel) {
  return memApi_ != nullptr && succeeded(memApi_->IsPrmValid(id, channel));
}

bool Instance::countPrms(unsigned int* count) {
  return memApi_ != nullptr && succeeded(memApi_->CountPrms(count));
}

// Writes a text as one parameter element per byte, all in a single call. "AB" becomes element 0
// with 65 and element 1 with 66. An empty text is refused.
bool Instance::setStr(unsigned short id, unsigned short channel, std::string text) {
  if (memApi_ == nullptr || text.empty()) return false;
  std::vector<PRM_INFO> list(text.size());
  // Text elements hold 0 to 255: a byte above 127 taken as signed would be
  // clamped to 0 and cut the text there.
  for (size_t i = 0; i < text.size(); ++i) {
    // The byte goes through uint8_t first: 0xE9 is stored as 233 and not as -23.
    list[i] = PRM_INFO{id, channel, uint16_t(i), int32_t(uint8_t(text[i])), 0};
  }
  return succeeded(memApi_->SetPrms(list.data(), uint16_t(list.size())));
}

// Collects the elements until a zero, a failed read or the last index. The elements 65, 66, 0 give
// "AB".
bool Instance::getStr(unsigned short id, unsigned short channel, std::string& text) {
  if (memApi_ == nullptr) return false;
  std::string read;
  for (uint16_t index = 0; index <= kLastTextElement; ++index) {
    int32_t value = 0;
    // A failed read ends the text just as a zero does, so a failure at element 0 gives an empty
    // text and still true.
    if (!succeeded(memApi_->GetPrm(id, channel, &value, index))) break;
    const char character = char(value & 0xFF);
    if (character == '\0') break;
    read.push_back(character);
  }
  // Assigned once at the end, so the caller's string never holds a half-read text.
  text = read;
  return true;
}

bool Instance::setSceneData(const unsigned char* data, unsigned int size, bool send) {
  // The flag picks one of two send modes here; the other block setters hand it to the plug-in as
  // it is.
  return memApi_ != nullptr &&
         succeeded(memApi_->SetSceneData(
             data, size, send ? IMemAPI::SEND_SCENE_AND_STORE : IMemAPI::SEND_NONE));
}

bool Instance::getSceneData(unsigned char** data, unsigned int* size, bool flag) {
  // The lambda only adapts the getter's arguments; copyBlock does the checks, the copy and the
  // freeing for this and the other block getters.
  return copyBlock(memApi_, data, size, [&](IMemAPI& mem, uint8_t** block, uint32_t* length) {
    return mem.GetSceneData(block, length, flag);
  });
}

bool Instance::setMonitorEqData(const unsigned char* data, unsigned int size, bool send) {
  return memApi_ != nullptr && succeeded(memApi_->SetMonitorEqData(data, size, send));
}

bool Instance::getMonitorEqData(unsigned char** data, unsigned int* size) {
  return copyBlock(memApi_, data, size, [&](IMemAPI& mem, uint8_t** block, uint32_t* length) {
    return mem.GetMonitorEqData(block, length);
  });
}

bool Instance::setMicEqData(const unsigned char* data, unsigned int size, bool send) {
  return memApi_ != nullptr && succeeded(memApi_->SetMicEqData(data, size, send));
}

bool Instance::getMicEqData(unsigned char** data, unsigned int* size) {
  return copyBlock(memApi_, data, size, [&](IMemAPI& mem, uint8_t** block, uint32_t* length) {
    return mem.GetMicEqData(block, length);
  });
}

bool Instance::setPresetVoiceData(const unsigned char* data, unsigned int size, unsigned short slot,
                                  bool send) {
  return memApi_ != nullptr && succeeded(memApi_->SetPresetVoiceData(data, size, slot, send));
}

bool Instance::getPresetVoiceData(unsigned char** data, unsigned int* size, unsigned short slot) {
  return copyBlock(memApi_, data, size, [&](IMemAPI& mem, uint8_t** block, uint32_t* length) {
    return mem.GetPresetVoiceData(block, length, slot);
  });
}

bool Instance::setGameEffectData(const unsigned char* data, unsigned int size, unsigned short slot,
                                 bool send) {
  return memApi_ != nullptr && succeeded(memApi_->SetGameEffectData(data, size, slot, send));
}

bool Instance::getGameEffectData(unsigned char** data, unsigned int* size, unsigned short slot) {
  return copyBlock(memApi_, data, size, [&](IMemAPI& mem, uint8_t** block, uint32_t* length) {
    return mem.GetGameEffectData(block, length, slot);
  });
}

bool Instance::isStringPrm(unsigned short id) {
  // Starts at -1, which is neither kind, so a type the plug-in leaves unset makes both this test
  // and isNumPrm false.
  int32_t type = -1;
  return memApi_ != nullptr && succeeded(memApi_->GetPrmType(id, &type)) && type == 1;
}

bool Instance::isNumPrm(unsigned short id) {
  int32_t type = -1;
  return memApi_ != nullptr && succeeded(memApi_->GetPrmType(id, &type)) && type == 0;
}

bool Instance::startPrmCallback(unsigned short id, unsigned short channel) {
  if (memApi_ == nullptr) return false;
  // Only S_FALSE, not registered yet, lets the call go on. An existing registration and an error
  // code both end it with false.
  if (memApi_->IsRegisteredObserver(id, channel, this) != S_FALSE) return false;
  return memApi_->RegisterObserver(id, channel, this) == S_OK;
}

bool Instance::stopPrmCallback(unsigned short id, unsigned short channel) {
  // The same id, channel and observer pointer as in startPrmCallback identify the registration.
  return memApi_ != nullptr && succeeded(memApi_->UnregisterObserver(id, channel, this));
}

bool Instance::isPrmDirty() {
  // Compared with S_OK, because the plain success test would also take S_FALSE for dirty.
  return memApi_ != nullptr && memApi_->IsDirty() == S_OK;
}

void Instance::clearPrmDirty() {
  if (memApi_ != nullptr) memApi_->ClearDirty();
}

void Instance::setPrmDirty(bool dirty) {
  if (memApi_ != nullptr) memApi_->setDirty(dirty);
}

void Instance::sendRequest(uint16_t command, const void* data, uint32_t size) {
  // The requests below go through here. They return nothing, so a caller cannot tell a dropped
  // request from a sent one.
  if (asyncHandler_ != nullptr) asyncHandler_->sendCommand(command, data, size);
}

void Instance::sendPrmRequest(uint16_t command, PRM_INFO prm) {
  // The record is passed by address with size 0. It is this method's own copy, so the address is
  // good only until the call returns.
  sendRequest(command, &prm, 0);
}

void Instance::queryStartMeter() {
  sendRequest(CMD_METER_START);
}

void Instance::queryStopMeter() {
  sendRequest(CMD_METER_STOP);
}

void Instance::queryAllPrms() {
  sendRequest(CMD_REQUEST_ALL_DATA);
}

void Instance::queryPrm(unsigned short id, unsigned short channel) {
  // The fields are id, channel, element index and value, in the order setStr fills them; a query
  // leaves index and value at 0.
  sendPrmRequest(CMD_GET_PRM, PRM_INFO{id, channel, 0, 0, 0});
}

void Instance::queryPortStatus() {
  sendRequest(CMD_GET_PORT_STATUS);
}

void Instance::queryFirmwareVersion() {
  sendRequest(CMD_GET_VERSION);
}

void Instance::querySendActiveSense() {
  // The size argument carries the sync request id here and is not a byte count: with id 7 the call
  // passes no data and 7.
  sendRequest(CMD_ACTIVE_SENSE, nullptr, getPrmSyncReqID());
}

void Instance::queryModelIDRequest() {
  sendRequest(CMD_MODEL_ID_REQUEST);
}

void Instance::queryHDMIInfo() {
  sendRequest(CMD_GET_HDMI_INFO);
}

void Instance::querySaveConfig(unsigned short slot) {
  // The slot travels in the value field, as it does for discard and the dirty check; id and
  // channel stay 0.
  sendPrmRequest(CMD_SAVE_CONFIG, PRM_INFO{0, 0, 0, slot, 0});
}

void Instance::queryDiscardConfig(unsigned short slot) {
  sendPrmRequest(CMD_DISCARD_CONFIG, PRM_INFO{0, 0, 0, slot, 0});
}

void Instance::queryFactoryReset() {
  sendPrmRequest(CMD_FACTORY_RESET, PRM_INFO{0, 0, 0, 0, 0});
}

void Instance::queryCheckDirty(unsigned short slot) {
  sendPrmRequest(CMD_CHECK_DIRTY, PRM_INFO{0, 0, 0, slot, 0});
}

void Instance::querySceneData() {
  sendRequest(CMD_REQUEST_SCENE_DATA);
}

void Instance::sendSetPrm(unsigned short id, unsigned short channel, unsigned int value) {
  // The cast keeps the bits, so 0xFFFFFFFF goes out as -1. The plug-in's stored value is not
  // changed by this, unlike with setPrm.
  sendPrmRequest(CMD_SET_PRM, PRM_INFO{id, channel, 0, int32_t(value), 0});
}

bool Instance::sendData(unsigned char* data, unsigned int size) {
  // Unlike the requests above, raw data reports a missing handler by false.
  return asyncHandler_ != nullptr && asyncHandler_->sendData(data, size);
}

void Instance::setPrmSyncEnable(bool enable) {
  if (asyncHandler_ != nullptr) asyncHandler_->setPrmSyncEnable(enable);
}

void Instance::setPrmSyncReqID(unsigned short id) {
  if (asyncHandler_ != nullptr) asyncHandler_->setPrmSyncReqID(id);
}

unsigned short Instance::getPrmSyncReqID() {
  // Without a handler the answer is 0, the same as a real id of 0.
  return asyncHandler_ != nullptr ? asyncHandler_->getPrmSyncReqID() : 0;
}

void Instance::setClearDirtyIfReceiveAllData(bool clear) {
  // The setting lives in the handler: without one the call is lost, and a handler made later does
  // not know of it.
  if (asyncHandler_ != nullptr) asyncHandler_->setClearDirtyIfReceiveAllData(clear);
}

void Instance::setPortEnable(unsigned short kind, unsigned short port, unsigned short value) {
  const auto found = portEnables_.find(kind);
  // Only ports the device has already reported can be set. With two ports stored, port 2 is
  // ignored, and so is a kind without an entry.
  if (found == portEnables_.end() || port >= found->second.size()) return;
  if (found->second[port] == value) return;
  // Stored before the observers are told. A later device report with this same value then finds no
  // difference and is not announced again.
  found->second[port] = value;
  notify([&](IInstanceNotification* observer) {
    observer->notifyInstancePortEnableChanged(kind, port, value);
  });
}
