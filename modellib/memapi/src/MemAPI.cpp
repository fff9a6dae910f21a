/*
 * Turns host calls into reads and writes of one engine working on a memory image, both built by
 * Create; operations that need the engine fail until then. A parameter write checks the address,
 * hands a command to the handler if asked, changes the engine and lets checkDirtyFlag and
 * notifyPrm tell the observers what changed. Whole files come in through setChunk and SetAllData,
 * which end in the same notification, and go out through getChunk. Writers hold the recursive lock
 * until the last callback returns, whereas dirty_ and handler_ are atomics that can be used
 * without it.
 */
#include "MemAPI.h"

#include <ModelConfig.h>
#include <ModelLib/prmTable.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "MemAPICounters.h"
#include "MyLocker.h"

namespace {

// checkDirtyFlag asks for pending changes and takes them under this one value, so both calls must
// agree on it. It is also contained in kTaskFlagsHostWrite: 6 = 4 | 2.
constexpr uint16_t kTaskObserver = 4;
// Task flags of a host write: both the engine's own task and the others see it.
constexpr uint16_t kTaskFlagsHostWrite = 6;
// SetPrm ors this into the caller's flags, so the stored value is clamped whatever flags the host
// passes.
constexpr uint16_t kFlagClamp = 1;
constexpr uint16_t kPropertyDefault = 5;
constexpr uint16_t kPropertyValue = 7;
// Size of the stack buffer for a notification's text; anything longer than 255 characters is cut.
constexpr size_t kTextSize = 256;

// The class identifier in field form, from its text: the first three numbers
// are stored in the processor's order.
constexpr V_GUID classGuid(const V_GUID& text) {
  const uint8_t* b = text.bytes;
  const uint8_t tail[8] = {b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]};
  // Bytes are read most significant first: 12 34 56 78 becomes 0x12345678. The top bytes are
  // widened before the shift because 0x80 or more, shifted by 24 as an int, would reach the sign
  // bit.
  return V_GUID::fromFields(
      uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3],
      uint16_t(b[4] << 8 | b[5]), uint16_t(b[6] << 8 | b[7]), tail);
}

// Copies text into buffer, cut to fit with its terminator. Byte by byte: the
// texts are short, and every change a recall makes copies one.
void copyText(char* buffer, uint16_t size, const char* text) {
  // The size must be at least 1, since the terminator is written even when the loop does not run;
  // callers refuse 0 first. With size 4, "abcdef" becomes "abc".
  size_t length = 0;
  for (; length + 1 < size && text[length] != '\0'; ++length) buffer[length] = text[length];
  buffer[length] = '\0';
}

// Holds a reference to the object for the length of one operation, so a host
// that releases its last reference from a callback frees the object only once
// the operation is over. Made before the lock's guard, so it goes after it.
class SelfReference {
 public:
  explicit SelfReference(IMemAPI* self) : self_(self) { self_->AddRef(); }
  ~SelfReference() { self_->Release(); }
  SelfReference(const SelfReference&) = delete;
  SelfReference& operator=(const SelfReference&) = delete;

 private:
  IMemAPI* self_;
};

}  // namespace

const V_GUID MemAPI::guid = classGuid(V_GUID::fromString(model_config::kClassGuid));
const uint16_t MemAPI::kModelNo = model_config::kModelNumber;

MemAPI::MemAPI() {
  InterlockedIncrement(&g_cComponents);
}

// The inner objects were built with a pointer to this one, so they are let go while it is still
// whole. The count undoes the constructor's increment, and no member may be touched after the
// delete. The handler is a bare pointer and is only forgotten, not released.
void MemAPI::Destroy() {
  protocol_ = nullptr;
  modelInfo_ = nullptr;
  handler_ = nullptr;
  InterlockedDecrement(&g_cComponents);
  delete this;
}

HRESULT MemAPI::AggrQueryInterface(CFUUIDRef uuid, LPVOID* ppv) {
  return QueryInnerObjects(uuid, ppv, modelInfo_.get(), protocol_.get());
}

HRESULT MemAPI::Create() {
  MyLocker guard(lock_);
  // A second Create would replace the engine under the host's observers.
  if (engine_) return S_OK;
  try {
    // Image and engine are built in locals, so an allocation failure leaves engine_ null and
    // Create can be tried again. The image starts zeroed.
    auto image = std::make_unique<uint8_t[]>(SMD_MIXER_SIZE);
    auto engine =
        std::make_unique<CsmdApi>(model_config::kDataSet, image.get(), SMD_MIXER_SIZE, kModelNo);
    auto* info = new ModelInfo(this);
    modelInfo_ = info;
    // Gives back the reference that came with new, leaving modelInfo_ to hold the object; the
    // protocol below is handled the same way.
    info->Release();
    auto* protocol = new ModelProtocol(this);
    protocol_ = protocol;
    protocol->Release();
    // Moving the owner does not move the bytes, so the address the engine was given stays right.
    // engine_ is set last because the other operations take it as the sign that Create has
    // succeeded.
    image_ = std::move(image);
    engine_ = std::move(engine);
  } catch (const std::bad_alloc&) {
    return E_FAIL;
  }
  return S_OK;
}

const T_SMD_ITEM* MemAPI::addressedItem(uint16_t id, uint16_t channel, uint16_t index) const {
  // The id is checked before it is used to look up an item. Null stands for every kind of refusal,
  // so callers need one test before they send or write.
  if (!engine_ || id >= SMD_ITEM_UID_MAX) return nullptr;
  if (engine_->CheckAddress(id, channel, index) < 0) return nullptr;
  return engine_->Item(id);
}

void MemAPI::sendCommand(uint16_t command, const void* data, uint32_t size) {
  // The pointer is loaded once, so the null test and the call use the same handler even if
  // SetAsyncHandler swaps it meanwhile. Without a handler the command is dropped silently.
  if (IAsyncHandler* handler = handler_.load()) handler->sendCommand(command, data, size);
}

void MemAPI::sendPrm(uint16_t id, uint16_t channel, uint16_t index, int32_t value, uint16_t flags) {
  // The record lives on this stack frame, so the pointer sent is good only until sendCommand
  // returns.
  const PRM_INFO record{id, channel, index, value, flags};
  sendCommand(CMD_SET_PRM, &record, 0);
}

HRESULT MemAPI::GetPrm(uint16_t id, uint16_t channel, int32_t* value, uint16_t index) {
  MyLocker guard(lock_);
  if (!engine_ || id >= SMD_ITEM_UID_MAX || value == nullptr) return E_FAIL;
  // A failed read leaves 0 in the caller's value, whereas the refusals above leave it untouched.
  if (engine_->GetItemData(kPropertyValue, index, value, engine_->Item(id), channel) < 0) {
    *value = 0;
    return E_FAIL;
  }
  return S_OK;
}

HRESULT MemAPI::SetPrm(uint16_t id, uint16_t channel, int32_t value, uint16_t index, uint16_t flags,
                       bool send) {
  SelfReference self(this);
  MyLocker guard(lock_);
  // A bad address is refused before the device hears of it.
  const T_SMD_ITEM* item = addressedItem(id, channel, index);
  if (item == nullptr || !checkSetPrm(id, channel, value, send)) return E_FAIL;
  // The device gets the value as given; the memory keeps it clamped.
  if (send) sendPrm(id, channel, index, value, flags);
  // The engine works on a copy so that value stays as given. With limits 0 to 100 and a value of
  // 120, the device is sent 120, the memory keeps 100 and setPrmSub still receives 120.
  int32_t stored = value;
  const int32_t result =
      engine_->SetItemData(flags | kFlagClamp, kTaskFlagsHostWrite, index, &stored, item, channel);
  // Runs even if the write failed, so any change already marked is reported. Observers are called
  // here, before the model hook and with the lock held.
  checkDirtyFlag();
  setPrmSub(id, channel, value, index, flags, send);
  return result < 0 ? E_FAIL : S_OK;
}

HRESULT MemAPI::SetAllData(const uint8_t* data, uint32_t size, bool fromDevice) {
  SelfReference self(this);
  MyLocker guard(lock_);
  if (!engine_) return E_FAIL;
  if (data == nullptr) return E_POINTER;
  const int32_t result =
      engine_->RecallFileData(data, size, kAllChunk.listName, kAllChunk.recallTaskFlags,
                              SMD_ALL_CHANNELS, 0, kAllChunk.migrationMask);
  if (result < 0) return E_FAIL;
  // Taken before the branch so that observers hear of data from the device too. Device data then
  // leaves the memory clean, host data that changed something makes it dirty, and host data that
  // changed nothing leaves the flag as it was.
  const bool changed = checkDirtyFlag();
  if (fromDevice) {
    dirty_ = false;
  } else if (changed) {
    dirty_ = true;
  }
  return S_OK;
}

HRESULT MemAPI::SetPrmAllCh(uint16_t id, int32_t value, bool send) {
  SelfReference self(this);
  MyLocker guard(lock_);
  // Addressing all channels at once lets a single command and a single engine write cover the
  // item, instead of a loop over channels.
  const T_SMD_ITEM* item = addressedItem(id, SMD_ALL_CHANNELS, 0);
  if (item == nullptr) return E_FAIL;
  if (send) sendPrm(id, SMD_ALL_CHANNELS, 0, value, 0);
  int32_t stored = value;
  const int32_t result =
      engine_->SetItemData(kFlagClamp, kTaskFlagsHostWrite, 0, &stored, item, SMD_ALL_CHANNELS);
  checkDirtyFlag();
  return result < 0 ? E_FAIL : S_OK;
}

HRESULT MemAPI::SetPrmAllBus(uint16_t id, uint16_t channel, int32_t value, bool send) {
  SelfReference self(this);
  MyLocker guard(lock_);
  // The write covers id and id + 1, so the last id is refused because it has no successor.
  if (id >= SMD_ITEM_UID_MAX - 1) return E_FAIL;
  // Both addresses are checked before either is used, so a bad second one cannot leave the pair
  // half written.
  const T_SMD_ITEM* first = addressedItem(id, channel, 0);
  const T_SMD_ITEM* next = addressedItem(uint16_t(id + 1), channel, 0);
  if (first == nullptr || next == nullptr) return E_FAIL;
  if (send) sendPrm(id, channel, 0, value, 0);
  int32_t stored = value;
  int32_t result =
      engine_->SetItemData(kFlagClamp, kTaskFlagsHostWrite, 0, &stored, first, channel);
  // The next id takes the value as the first write left it.
  if (send) sendPrm(uint16_t(id + 1), channel, 0, stored, 0);
  // Both writes are tried, and the or of the two results is negative if either is: 0 | -1 = -1.
  result |= engine_->SetItemData(kFlagClamp, kTaskFlagsHostWrite, 0, &stored, next, channel);
  checkDirtyFlag();
  return result < 0 ? E_FAIL : S_OK;
}

HRESULT MemAPI::SetPrms(const PRM_INFO* list, uint16_t count) {
  if (list == nullptr) return E_POINTER;
  SelfReference self(this);
  MyLocker guard(lock_);
  // The lock is held over the whole list, so no other thread's locked write falls between two
  // records. Each record is written first and sent only if that worked; refused ones are skipped
  // and the call still answers S_OK.
  for (uint16_t i = 0; i < count; ++i) {
    const PRM_INFO& record = list[i];
    if (SetPrm(record.id, record.ch, record.value, record.index, record.flags, false) == S_OK) {
      sendCommand(CMD_SET_PRM, &record, 0);
    }
  }
  return S_OK;
}

HRESULT MemAPI::SetPrmSync(uint16_t id, uint16_t channel, int32_t value, uint16_t index,
                           uint16_t flags) {
  SelfReference self(this);
  MyLocker guard(lock_);
  // Memory first, device second, the reverse of SetPrm with send set: observers have already been
  // told when the command goes out, and a refused write sends nothing. The command carries the
  // value as given, not the clamped one.
  if (SetPrm(id, channel, value, index, flags, false) != S_OK) return E_FAIL;
  sendPrm(id, channel, index, value, flags);
  return S_OK;
}

HRESULT MemAPI::GetPrmMinMax(uint16_t id, uint16_t, int32_t* minimum, int32_t* maximum) {
  if (minimum == nullptr || maximum == nullptr) return E_POINTER;
  if (!engine_ || id >= SMD_ITEM_UID_MAX) return E_FAIL;
  // Read into locals so that the caller's outputs stay untouched when the engine refuses.
  int32_t low = 0;
  int32_t high = 0;
  // The limits are the item's constants: no image read, so no engine lock.
  if (engine_->GetLimits(engine_->Item(id), &low, &high) < 0) return E_FAIL;
  *minimum = low;
  *maximum = high;
  return S_OK;
}

HRESULT MemAPI::GetPrmDef(uint16_t id, uint16_t channel, int32_t* defaultValue) {
  if (defaultValue == nullptr) return E_POINTER;
  if (!engine_ || id >= SMD_ITEM_UID_MAX) return E_FAIL;
  const int32_t result =
      engine_->GetItemData(kPropertyDefault, 0, defaultValue, engine_->Item(id), channel);
  return result < 0 ? E_FAIL : S_OK;
}

HRESULT MemAPI::GetPrmChNum(uint16_t id, uint16_t& count) {
  // Failure is answered as 1, which is positive, so callers must compare with 0 as
  // checkSetPrmAllCh does; a test of the sign would take it for success.
  if (!engine_ || id >= SMD_ITEM_UID_MAX) return 1;
  const T_SMD_ITEM* item = engine_->Item(id);
  if (item == nullptr || engine_->GetChNum(item, &count) < 0) return 1;
  return 0;
}

HRESULT MemAPI::GetPrmNameStr(uint16_t id, uint16_t, char* buffer, uint16_t size) {
  if (!engine_ || id >= SMD_ITEM_UID_MAX || buffer == nullptr || size == 0) return 1;
  const T_SMD_ITEM* item = engine_->Item(id);
  const char* name = nullptr;
  if (item == nullptr || engine_->GetNameStr(item, &name) < 0 || name == nullptr) return 1;
  copyText(buffer, size, name);
  return 0;
}

HRESULT MemAPI::GetPrmType(uint16_t id, int32_t* type) {
  if (id >= SMD_ITEM_UID_MAX) return 1;
  if (type == nullptr) return E_POINTER;
  *type = 0;
  return S_OK;
}

HRESULT MemAPI::IsNeedUpdate(uint16_t, uint16_t) {
  return 1;
}

HRESULT MemAPI::IsPrmValid(uint16_t id, uint16_t channel) {
  if (!engine_ || id >= SMD_ITEM_UID_MAX) return E_FAIL;
  const T_SMD_ITEM* item = engine_->Item(id);
  uint16_t channels = 0;
  // The channel is compared with the item's count before its flag is read: with 4 channels,
  // channel 4 is refused. The all-channels address 0xFFFF is refused too, since no 16-bit count
  // exceeds it.
  if (item == nullptr || engine_->GetChNum(item, &channels) < 0 || channel >= channels) {
    return E_FAIL;
  }
  return engine_->GetValidFlg(channel, item) == 1 ? S_OK : E_FAIL;
}

HRESULT MemAPI::CountPrms(uint32_t* count) {
  if (count == nullptr) return E_POINTER;
  *count = SMD_ITEM_UID_MAX;
  return S_OK;
}

HRESULT MemAPI::GetStringFromValue(uint16_t id, uint16_t channel, int32_t value, char* buffer,
                                   uint16_t size) {
  MyLocker guard(lock_);
  if (buffer == nullptr) return E_POINTER;
  return valueText(id, channel, value, buffer, size);
}

HRESULT MemAPI::valueText(uint16_t id, uint16_t channel, int32_t value, char* buffer,
                          uint16_t size) {
  if (!engine_ || id >= SMD_ITEM_UID_MAX) return E_FAIL;
  int32_t minimum = 0;
  int32_t maximum = 0;
  // Values outside the item's limits have no text, so the table below is asked only about values
  // in range.
  if (GetPrmMinMax(id, channel, &minimum, &maximum) != S_OK || value < minimum || value > maximum) {
    return E_FAIL;
  }
  if (size == 0) return E_OUTOFMEMORY;
  // The table's own text comes first, then the decimal form. Twelve bytes hold the longest number,
  // -2147483648 with its 11 characters, and the terminator.
  if (const char* text = prmTable::prmString(id, value)) {
    copyText(buffer, size, text);
  } else {
    // The value in decimal, as "%d" writes it, cut as snprintf cuts it;
    // observers ask for this text on every change a recall makes.
    char digits[12];
    *std::to_chars(digits, digits + sizeof digits - 1, value).ptr = '\0';
    copyText(buffer, size, digits);
  }
  // Only an empty result counts as too small a buffer. Size 1 leaves room for the terminator alone
  // and fails, while 1234 in size 3 gives "12" and S_OK.
  return buffer[0] == '\0' ? E_OUTOFMEMORY : S_OK;
}

HRESULT MemAPI::GetValueFromString(uint16_t id, uint16_t, const char* text, int32_t* value) {
  MyLocker guard(lock_);
  if (value == nullptr || text == nullptr) return E_POINTER;
  if (!engine_ || id >= SMD_ITEM_UID_MAX) return E_FAIL;
  // The caller's value is overwritten even when the text is not recognised, so it means something
  // only with S_OK.
  bool ok = false;
  *value = prmTable::prmValue(id, text, ok);
  return ok ? S_OK : E_FAIL;
}

HRESULT MemAPI::GetSceneData(uint8_t** data, uint32_t* size, bool dropMasterVolume) {
  if (!dropMasterVolume) {
    return getChunk(kSceneChunk, kSceneChunk.list(), SMD_ALL_CHANNELS, data, size);
  }
  std::vector<T_FILE_ITEM> kept;
  try {
    // The loop stops only at the end entry, which the list must therefore contain. That entry is
    // copied before the break, so the filtered list is terminated like the original.
    for (const T_FILE_ITEM* entry = kSceneChunk.list();; ++entry) {
      if (entry->kind == SMD_FILE_ITEM && isMasterVolPrm(uint16_t(entry->item))) continue;
      kept.push_back(*entry);
      if (entry->kind == SMD_FILE_END) break;
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return getChunk(kSceneChunk, kept.data(), SMD_ALL_CHANNELS, data, size);
}

HRESULT MemAPI::SetSceneData(const uint8_t* data, uint32_t size, SEND mode) {
  // SEND_NONE changes the memory only, SEND_SCENE_AND_STORE sends the file and then the store
  // command, and any other mode sends without storing.
  return setChunk(kSceneChunk, data, size, 0, mode != SEND_NONE, mode == SEND_SCENE_AND_STORE);
}

HRESULT MemAPI::IsDirty() {
  return dirty_ ? S_OK : S_FALSE;
}

HRESULT MemAPI::setDirty(bool dirty) {
  dirty_ = dirty;
  return S_OK;
}

HRESULT MemAPI::ClearDirty() {
  dirty_ = false;
  return S_OK;
}

// The table keeps the bare pointer, so the observer must outlive its registration. Registering it
// twice makes it called twice, and each UnregisterObserver call takes away one entry.
HRESULT MemAPI::RegisterObserver(uint16_t id, uint16_t channel, IPrmObserver* observer) {
  // A null entry would be called on the next change.
  if (observer == nullptr) return E_POINTER;
  MyLocker guard(lock_);
  // The lists are copied on change; no exception may reach the host.
  try {
    observers_.add(PrmObserverTable::key(id, channel), observer);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT MemAPI::UnregisterObserver(uint16_t id, uint16_t channel, IPrmObserver* observer) {
  MyLocker guard(lock_);
  try {
    return observers_.remove(PrmObserverTable::key(id, channel), observer) ? S_OK : E_FAIL;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT MemAPI::IsRegisteredObserver(uint16_t id, uint16_t channel, IPrmObserver* observer) {
  MyLocker guard(lock_);
  if (observer == nullptr) return S_FALSE;
  return observers_.contains(PrmObserverTable::key(id, channel), observer) ? S_OK : S_FALSE;
}

HRESULT MemAPI::SetAsyncHandler(IAsyncHandler* handler) {
  handler_ = handler;
  return S_OK;
}

HRESULT MemAPI::GetAsyncHandler(IAsyncHandler*& handler) {
  // Loaded once for the same reason as in sendCommand; with no handler set, the caller's reference
  // is left as it was.
  IAsyncHandler* current = handler_.load();
  if (current == nullptr) return S_FALSE;
  handler = current;
  return S_OK;
}

HRESULT MemAPI::GetMonitorEqData(uint8_t** data, uint32_t* size) {
  return getChunk(kMonitorEqChunk, kMonitorEqChunk.list(), SMD_ALL_CHANNELS, data, size);
}

HRESULT MemAPI::SetMonitorEqData(const uint8_t* data, uint32_t size, bool send) {
  return setChunk(kMonitorEqChunk, data, size, 0, send, false);
}

HRESULT MemAPI::GetMicEqData(uint8_t** data, uint32_t* size) {
  return getChunk(kMicEqChunk, kMicEqChunk.list(), SMD_ALL_CHANNELS, data, size);
}

HRESULT MemAPI::SetMicEqData(const uint8_t* data, uint32_t size, bool send) {
  return setChunk(kMicEqChunk, data, size, 0, send, false);
}

HRESULT MemAPI::GetPresetVoiceData(uint8_t** data, uint32_t* size, uint16_t slot) {
  return getChunk(kPresetVoiceChunk, kPresetVoiceChunk.list(), slot, data, size);
}

HRESULT MemAPI::SetPresetVoiceData(const uint8_t* data, uint32_t size, uint16_t slot, bool send) {
  return setChunk(kPresetVoiceChunk, data, size, slot, send, false);
}

HRESULT MemAPI::GetGameEffectData(uint8_t** data, uint32_t* size, uint16_t slot) {
  return getChunk(kGameEffectChunk, kGameEffectChunk.list(), slot, data, size);
}

HRESULT MemAPI::SetGameEffectData(const uint8_t* data, uint32_t size, uint16_t slot, bool send) {
  return setChunk(kGameEffectChunk, data, size, slot, send, false);
}

HRESULT MemAPI::getChunk(const ChunkKind& kind, const T_FILE_ITEM* list, uint16_t channel,
                         uint8_t** data, uint32_t* size) {
  MyLocker guard(lock_);
  if (!engine_) return E_FAIL;
  if (data == nullptr || size == nullptr) return E_POINTER;
  // A kind with slots accepts a slot below its count or all channels at once; setChunk makes no
  // such exception.
  if (kind.slots != 0 && channel != SMD_ALL_CHANNELS && channel >= kind.slots) return E_FAIL;
  uint32_t bytes = 0;
  // The size must be asked with the same version, list and channel as the fill below, or the block
  // would not fit what is written into it.
  if (engine_->GetCnvFileDataSize(&bytes, SMD_CHUNK_VERSION, list, channel) < 0) return E_FAIL;
  // On success the block passes to the caller, who must release it with free, so it has to come
  // from malloc and not new.
  auto* block = static_cast<uint8_t*>(std::malloc(bytes));
  if (block == nullptr) {
    *size = 0;
    return E_OUTOFMEMORY;
  }
  // Any byte the conversion does not write is then zero instead of old heap content.
  std::memset(block, 0, bytes);
  if (engine_->GetCnvFileData(block, bytes, kind.listName, 0, SMD_CHUNK_VERSION, list, channel) <
      0) {
    std::free(block);
    *data = nullptr;
    *size = 0;
    return E_FAIL;
  }
  *data = block;
  *size = bytes;
  return S_OK;
}

HRESULT MemAPI::setChunk(const ChunkKind& kind, const uint8_t* data, uint32_t size, uint16_t slot,
                         bool send, bool store) {
  SelfReference self(this);
  MyLocker guard(lock_);
  if (!engine_) return E_FAIL;
  if (data == nullptr) return E_POINTER;
  // A slot past the last would reach the next kind's command.
  if (kind.slots != 0 && slot >= kind.slots) return E_FAIL;
  const uint16_t channel = kind.slots != 0 ? slot : SMD_ALL_CHANNELS;
  // The whole file is checked before anything is sent or stored.
  if (engine_->CheckFileData(data, size, kind.listName, channel) < 0) return E_FAIL;
  if (send) {
    // Each slot has its own command code: with a firstCommand of 0x20, slot 2 is sent as 0x22.
    // Kinds without slots use firstCommand itself.
    sendCommand(uint16_t(kind.firstCommand + (kind.slots != 0 ? slot : 0)), data, size);
    if (store) sendCommand(CMD_STORE_1, nullptr, 0);
  }
  // The command has already gone out at this point, so a recall that fails here does not take it
  // back.
  const int32_t result = engine_->RecallFileData(data, size, kind.listName, kind.recallTaskFlags,
                                                 channel, 0, kind.migrationMask);
  if (result < 0) return E_FAIL;
  // Observers run before the flag is cleared, so a setDirty(true) from one of their callbacks does
  // not survive this call.
  checkDirtyFlag();
  dirty_ = false;
  return S_OK;
}

bool MemAPI::checkDirtyFlag() {
  uint32_t detail = 0;
  // Needs the engine and the held lock. A zero answer means nothing is pending and saves the walk
  // over the items.
  engine_->GetDetailFlg(kTaskObserver, &detail);
  if (detail == 0) return false;
  // The callbacks run inside TakeDirtyItems, so an observer that writes from prmUpdate enters this
  // function again on the same thread.
  return engine_->TakeDirtyItems(
      kTaskObserver, detail, [this](uint16_t uid, uint16_t channel) { notifyPrm(uid, channel); });
}

void MemAPI::notifyPrm(uint16_t id, uint16_t channel) {
  // The list as it is now, kept while the walk lives, so an observer may
  // register or unregister from its callback; each entry is called only while
  // it is still registered, so one that an earlier callback removed (and may
  // have freed) is not. Until a callback changes the table, every entry of the
  // list is registered.
  const uint32_t key = PrmObserverTable::key(id, channel);
  const uint64_t generation = observers_.generation();
  const PrmObserverTable::Walk walk(observers_);
  const PrmObserverTable::List* observers = observers_.list(key);
  // Leaving here spares unobserved parameters the value read and the formatting.
  if (observers == nullptr || observers->empty()) return;
  // GetPrm and GetStringFromValue without taking the held lock again.
  int32_t value = 0;
  // Read once before the loop, so every observer of this walk gets the same value and text even if
  // an earlier callback writes the parameter.
  if (engine_->GetValue(engine_->Item(id), channel, &value) < 0) value = 0;
  char text[kTextSize];
  if (valueText(id, channel, value, text, sizeof text) != S_OK) text[0] = '\0';
  for (const PrmObserverTable::Entry& entry : *observers) {
    // Comparing generations is cheap, and the lookup starts only after a change. If the callback
    // of serial 3 removes serial 4, the generation differs, 4 is no longer found and is skipped.
    // An observer removed and added again has a new serial and is not called by this walk.
    if (observers_.generation() == generation || observers_.registered(key, entry.serial))
      entry.observer->prmUpdate(id, channel, value, text);
  }
}

// SetPrm asks this before it sends or writes, so an answer of false would refuse the write with
// nothing changed.
bool MemAPI::checkSetPrm(uint16_t, uint16_t, int32_t, bool) {
  return true;
}

void MemAPI::setPrmSub(uint16_t, uint16_t, int32_t, uint16_t, uint16_t, bool) {}

bool MemAPI::checkSetPrmAllCh(uint16_t id, int32_t value, bool send) {
  uint16_t channels = 0;
  // An item without channels is refused, as the loop below would otherwise agree without having
  // checked one.
  if (GetPrmChNum(id, channels) != 0 || channels == 0) return false;
  for (uint16_t channel = 0; channel < channels; ++channel) {
    if (!checkSetPrm(id, channel, value, send)) return false;
  }
  return true;
}

bool MemAPI::checkSetPrmAllBus(uint16_t id, uint16_t channel, int32_t value, bool send) {
  // The sum is an int and does not wrap: id 0xFFFF gives 65536 and is refused, so the narrowing
  // below stays in range.
  if (id + 1 >= SMD_ITEM_UID_MAX) return false;
  return checkSetPrm(id, channel, value, send) &&
         checkSetPrm(uint16_t(id + 1), channel, value, send);
}

bool MemAPI::isScenePrm(uint16_t) {
  return false;
}

bool MemAPI::isPanPrm(uint16_t) {
  return false;
}

bool MemAPI::isMasterVolPrm(uint16_t) {
  return false;
}
