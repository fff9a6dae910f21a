/*
 * Keeps a table of switch values per item and device, filled only by replies. A get or set request
 * goes out through the bulk client and, once sent, is noted with its time in the pending list; the
 * reply event decodes the answer, stores the value and strikes one note off. Notes that stay too
 * long make the bulk timer reopen the devices and ask again, a limited number of times until the
 * device list changes. Start-up builds client, timer, list and devices in that order, and one
 * clean-up path undoes any part of it. The audio queries are separate: they go from a device's UID
 * to Core Audio on every call and store nothing.
 */
#include "CUSBApplication.h"

#include <CoreAudio/CoreAudio.h>
#include <CoreFoundation/CoreFoundation.h>
#include <Foundation/NSString.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "ControlPanelTexts.h"
#include "ProductIdTables.h"
#include "RecordText.h"

namespace {

constexpr CFTimeInterval kBulkTimerInterval = 0.5;
constexpr CFTimeInterval kTK9XTimerInterval = 1.0;
constexpr CFTimeInterval kRequestLifetime = 1.0;
constexpr uint32_t kMostRetries = 2;
constexpr char kNSStrNA[] = "----";

// The first firing is due at once, then every interval. The context has no retain callback, so the
// timer holds a bare pointer to the engine and must be removed before the engine goes. The caller
// owns the returned reference, and a null return means no timer runs. Being in the default mode
// only, it does not fire while the run loop runs in another mode.
CFRunLoopTimerRef AddTimer(CFTimeInterval interval, CUSBApplication* engine) {
  CFRunLoopTimerContext context{};
  context.info = engine;
  CFRunLoopTimerRef timer = CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent(),
                                                 interval, 0, 0, USBEventLoopTimerProc, &context);
  if (timer != nullptr) CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode);
  return timer;
}

// Invalidating is what takes the timer off the run loop; releasing alone would leave the loop's
// own reference and the timer firing. The null afterwards makes a second call harmless.
void RemoveTimer(CFRunLoopTimerRef& timer) {
  if (timer == nullptr) return;
  CFRunLoopTimerInvalidate(timer);
  CFRelease(timer);
  timer = nullptr;
}

// The text of a preference of the driver's domain; empty when missing or not a text.
std::string DriverPreference(const char* key) {
  CFStringRef domain =
      CFStringCreateWithCString(kCFAllocatorDefault, APPLICATION_ID, kCFStringEncodingUTF8);
  CFStringRef name = CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingUTF8);
  // The copied value is owned here and may be of any property list type, hence the type check
  // before the cast and the release on every path. A text too long for the buffer also ends as an
  // empty result.
  CFPropertyListRef value = CFPreferencesCopyAppValue(name, domain);
  CFRelease(name);
  CFRelease(domain);
  std::string text;
  if (value != nullptr && CFGetTypeID(value) == CFStringGetTypeID()) {
    char buffer[kTextBufferSize];
    if (CFStringGetCString(static_cast<CFStringRef>(value), buffer, sizeof buffer,
                           kCFStringEncodingUTF8)) {
      text = buffer;
    }
  }
  if (value != nullptr) CFRelease(value);
  return text;
}

// Cut to the buffer the line is formatted into, at a character boundary.
std::string FitLine(std::string line) {
  if (line.size() < kTextBufferSize) return line;
  // One byte is left for the terminator. The byte at end is the first one dropped; if it is a
  // UTF-8 continuation byte (10xxxxxx), the cut would split a character, so end moves back to that
  // character's lead byte and the whole character goes. For a three-byte character starting at
  // kTextBufferSize - 2, end steps back once.
  size_t end = kTextBufferSize - 1;
  while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
  line.resize(end);
  return line;
}

}  // namespace

// Both timers share this callback, so the engine's stored references tell which one fired; a timer
// that is neither is ignored.
void USBEventLoopTimerProc(CFRunLoopTimerRef timer, void* info) {
  auto* engine = static_cast<CUSBApplication*>(info);
  if (engine == nullptr) return;
  if (timer == engine->GetBulkTimerRef()) {
    engine->BulkTimerEvent();
  } else if (timer == engine->GetTK9XHATimerRef()) {
    engine->TK9XHATimerEvent();
  }
}

CUSBApplication::CUSBApplication() = default;

CUSBApplication::~CUSBApplication() {
  CleanUp();
}

// Each step runs only if the one before succeeded, and every failure after the client exists ends
// in the one CleanUp call, which copes with a partly built engine.
int CUSBApplication::Init() {
  for (auto& values : values_) std::fill(std::begin(values), std::end(values), 0);
  pUSBBulk_ = new (std::nothrow) CUSBBulk;
  if (pUSBBulk_ == nullptr) return -1;
  bulkTimer_ = AddTimer(kBulkTimerInterval, this);
  int result = pUSBBulk_->Init();
  if (result == 0) {
    pDevData_ = new (std::nothrow) tagUBDEVDATA{0, nullptr};
    if (pDevData_ == nullptr) {
      result = -1;
    } else {
      const HRESULT listed = pUSBBulk_->GetSystemInfo(pDevData_);
      // E_FAIL from the list query is accepted: the record is still empty then, so the engine
      // starts without devices instead of failing.
      if (FAILED(listed) && listed != E_FAIL) result = -1;
    }
  }
  if (result == 0) result = InitBulk();
  if (result != 0) CleanUp();
  return result;
}

// Uses the device list as it stands, so the list must be refreshed first when devices have
// changed. The stored values are kept; new ones arrive later through BulkEvent.
int CUSBApplication::InitBulk() {
  if (pUSBBulk_ == nullptr) return -1;
  // All slots are closed, not just those of listed devices: the client refuses to open a slot that
  // still holds something, and a device that has left the list must be let go too.
  for (uint32_t i = 0; i < MAX_DEVICE_NUM; ++i) pUSBBulk_->ClearBulkDev(i);
  const unsigned count = GetDeviceNum();
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t productId = uint16_t(GetDeviceModelID(i));
    using Ask = int (CUSBApplication::*)(uint32_t);
    std::vector<Ask> asked;
    if (IsModelIn(TK7ZViewModelID, productId)) {
      asked = {&CUSBApplication::GetPMState};
    } else if (productId == TK3ModelID) {
      asked = {&CUSBApplication::GetALState};
    } else if (productId == TK5YModelID) {
      asked = {&CUSBApplication::GetALState, &CUSBApplication::GetALMode};
    } else if (IsModelIn(DJ7AudioViewModelID, productId)) {
      // The hidden model is opened like its family but asked nothing.
      if (productId != DJ7AudioHiddenModelID) asked = {&CUSBApplication::GetSSMode};
    } else if (productId == TK9XModelID) {
      asked = {&CUSBApplication::GetSRMode, &CUSBApplication::GetCSMode};
    } else {
      continue;
    }
    // A device that cannot be opened is skipped and the others still get their turn, whereas a
    // request that cannot be sent ends the whole pass with −1.
    if (pUSBBulk_->InitBulk(i) != 0) continue;
    for (Ask ask : asked) {
      if ((this->*ask)(i) != 0) return -1;
    }
    // Later passes find the timer already there and do not add a second one. It runs until
    // CleanUp; while no TK9X is listed, its ticks send nothing.
    if (productId == TK9XModelID && tk9xTimer_ == nullptr) {
      tk9xTimer_ = AddTimer(kTK9XTimerInterval, this);
    }
  }
  return 0;
}

int CUSBApplication::InitTK9XHA() {
  const unsigned count = GetDeviceNum();
  for (uint32_t i = 0; i < count; ++i) {
    if (GetDeviceModelID(i) == TK9XModelID && GetSRMode(i) != 0) return -1;
  }
  return 0;
}

// Expired entries are marked with kind −1 and erased after the loop. InitBulk has to wait until
// then, because it appends new requests to pending_, which would invalidate the iteration.
void CUSBApplication::BulkTimerEvent() {
  const CFAbsoluteTime now = CFAbsoluteTimeGetCurrent();
  bool expired = false;
  for (USBBulkInfo& entry : pending_) {
    if (now - CFDateGetAbsoluteTime(entry.time) >= kRequestLifetime) {
      entry.kind = -1;
      CFRelease(entry.time);
      entry.time = nullptr;
      expired = true;
    }
  }
  std::erase_if(pending_, [](const USBBulkInfo& entry) { return entry.kind == -1; });
  // The count is tested before it is raised, so re-initialisation happens at counts 0, 1 and 2,
  // three times in all. After that expired requests are just dropped until DeviceChange sets the
  // count back to 0.
  if (expired && retryCount_ <= kMostRetries) {
    InitBulk();
    ++retryCount_;
  }
}

int CUSBApplication::DeviceChange() {
  const int result = UpdateSystemInfo();
  // Requests to the old set of devices are forgotten even when the refresh failed, and before
  // InitBulk, whose new requests must stay recorded. The result tells only about the list, not
  // about the reopening.
  ReleasePending();
  if (result == 0) {
    retryCount_ = 0;
    InitBulk();
  }
  return result;
}

int CUSBApplication::UpdateSystemInfo() {
  if (pUSBBulk_ == nullptr || pDevData_ == nullptr) return -1;
  // The client overwrites the record on success and leaves it alone on failure. The old array is
  // therefore freed and the record emptied first, which avoids both a leak and a dangling pointer;
  // after a failure the list is empty.
  std::free(pDevData_->devices);
  *pDevData_ = {0, nullptr};
  const HRESULT result = pUSBBulk_->GetSystemInfo(pDevData_);
  return result == S_OK || result == E_FAIL ? 0 : -1;
}

// Takes one reply per call, so it has to be called once for each data event. The decoders read the
// client's current reply, which is why OffBulkEvent comes only after the loop; the first decoder
// to accept the reply decides the kind.
int CUSBApplication::BulkEvent() {
  if (pUSBBulk_ == nullptr) return -1;
  uint32_t device = MAX_DEVICE_NUM;
  pUSBBulk_->OnBulkEvent(&device);
  // Tried in ERequest order.
  static constexpr HRESULT (CUSBBulk::*kDecoders[kRequestCount])(int*) = {
      &CUSBBulk::GetPMStateIndex, &CUSBBulk::GetALStateIndex, &CUSBBulk::GetALModeIndex,
      &CUSBBulk::GetSSModeIndex,  &CUSBBulk::GetSRModeIndex,  &CUSBBulk::GetCSModeIndex};
  int kind = -1;
  int value = 0;
  for (int item = 0; item < kRequestCount && kind < 0; ++item) {
    if ((pUSBBulk_->*kDecoders[item])(&value) == S_OK) kind = item;
  }
  pUSBBulk_->OffBulkEvent();
  if (kind < 0 || device >= MAX_DEVICE_NUM) return -1;
  values_[kind][device] = value;
  // Entries carry no device, so a reply settles the oldest request of its kind, whichever device
  // answered.
  const auto found = std::find_if(pending_.begin(), pending_.end(),
                                  [&](const USBBulkInfo& entry) { return entry.kind == kind; });
  if (found != pending_.end()) {
    CFRelease(found->time);
    pending_.erase(found);
  }
  return kind;
}

int CUSBApplication::RequestItem(uint32_t i, ERequest item) {
  if (pUSBBulk_ == nullptr) return E_FAIL;
  const HRESULT result = pUSBBulk_->RequestGetIndex(i, item);
  // Only a request that was really sent is recorded. One that never left would get no reply,
  // expire and cause a needless re-initialisation.
  if (result != S_OK) return result;
  RecordRequest(item);
  return 0;
}

// The stored value does not change here; it follows when a reply with the new value comes in.
void CUSBApplication::SetItemIndex(uint32_t i, ERequest item, int value) {
  if (pUSBBulk_ != nullptr && pUSBBulk_->RequestSetIndex(i, item, value) == S_OK)
    RecordRequest(item);
}

// The pending entry owns the date, so whoever removes an entry releases it. Without a date the
// request goes unrecorded and cannot expire.
void CUSBApplication::RecordRequest(ERequest item) {
  CFDateRef now = CFDateCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent());
  if (now != nullptr) pending_.push_back({item, now});
}

void CUSBApplication::ReleasePending() {
  for (USBBulkInfo& entry : pending_) {
    if (entry.time != nullptr) CFRelease(entry.time);
  }
  pending_.clear();
}

int CUSBApplication::GetItemIndex(uint32_t i, ERequest item) const {
  return i < MAX_DEVICE_NUM ? values_[item][i] : 0;
}

// Keeps callers within 0 to 5: a stored 6 or 7 reads as 0.
unsigned CUSBApplication::GetSRModeIndex(uint32_t i) const {
  const int value = GetItemIndex(i, eSRMode);
  return value >= 0 && value < 6 ? unsigned(value) : 0;
}

unsigned CUSBApplication::GetCSModeIndex(uint32_t i) const {
  const int value = GetItemIndex(i, eCSMode);
  return value >= 0 && value < 3 ? unsigned(value) : 0;
}

// The pointer leads into the current list and is dead after the next UpdateSystemInfo or CleanUp,
// so it must not be kept.
const tagUBDEVINFO* CUSBApplication::Device(uint32_t i) const {
  if (pDevData_ == nullptr || pDevData_->devices == nullptr || i >= pDevData_->count)
    return nullptr;
  return &pDevData_->devices[i];
}

unsigned CUSBApplication::GetDeviceNum() const {
  if (pDevData_ == nullptr || pDevData_->devices == nullptr) return 0;
  // The list may be longer than the client's slots. With five devices listed this answers 3, while
  // Device(4) still finds its record.
  return std::min<unsigned>(pDevData_->count, MAX_DEVICE_NUM);
}

int CUSBApplication::GetDeviceModelID(uint32_t i) const {
  const tagUBDEVINFO* device = Device(i);
  return device != nullptr ? device->productID : 0;
}

NSString* CUSBApplication::GetDeviceName(uint32_t i) const {
  const tagUBDEVINFO* device = Device(i);
  if (device == nullptr) return NSString::stringWithUTF8String(kNSStrNA);
  const std::u16string name = RecordTextToZero(device->modelName);
  return NSString::stringWithCharacters(reinterpret_cast<const unichar*>(name.data()),
                                        NSUInteger(name.size()));
}

std::u16string CUSBApplication::DeviceUID(uint32_t i) const {
  const tagUBDEVINFO* device = Device(i);
  return device != nullptr ? RecordText(device->deviceUID) : std::u16string();
}

AudioObjectID CUSBApplication::GetAudioObjectID(uint32_t i) const {
  const std::u16string uid = DeviceUID(i);
  if (uid.empty()) return kAudioObjectUnknown;
  CFStringRef text = CFStringCreateWithCharacters(
      kCFAllocatorDefault, reinterpret_cast<const UniChar*>(uid.data()), CFIndex(uid.size()));
  if (text == nullptr) return kAudioObjectUnknown;
  const AudioObjectPropertyAddress address = {kAudioHardwarePropertyTranslateUIDToDevice,
                                              kAudioObjectPropertyScopeGlobal, 0};
  AudioObjectID device = kAudioObjectUnknown;
  UInt32 size = sizeof device;
  // The qualifier is the string reference itself, so its size is that of the pointer, not of the
  // text. A UID Core Audio does not know gives kAudioObjectUnknown.
  const OSStatus status = AudioObjectGetPropertyData(kAudioObjectSystemObject, &address,
                                                     sizeof text, &text, &size, &device);
  CFRelease(text);
  return status == noErr && size == sizeof device ? device : AudioObjectID{kAudioObjectUnknown};
}

namespace {

bool ReadInputFormat(AudioObjectID device, AudioStreamBasicDescription& format) {
  const AudioObjectPropertyAddress address = {kAudioDevicePropertyStreamFormat,
                                              kAudioDevicePropertyScopeInput, 0};
  UInt32 size = sizeof format;
  return AudioObjectGetPropertyData(device, &address, 0, nullptr, &size, &format) == noErr &&
         size == sizeof format;
}

}  // namespace

// True only if the input format carries the non-mixable flag and no process has the device in hog
// mode (owner −1). Any query that fails counts as false.
bool CUSBApplication::IsUnmixable(uint32_t i) const {
  const AudioObjectID device = GetAudioObjectID(i);
  if (device == kAudioObjectUnknown) return false;
  AudioStreamBasicDescription format{};
  if (!ReadInputFormat(device, format) || (format.mFormatFlags & kAudioFormatFlagIsNonMixable) == 0)
    return false;
  const AudioObjectPropertyAddress hog = {kAudioDevicePropertyHogMode,
                                          kAudioObjectPropertyScopeGlobal, 0};
  pid_t owner = 0;
  UInt32 size = sizeof owner;
  return AudioObjectGetPropertyData(device, &hog, 0, nullptr, &size, &owner) == noErr &&
         size == sizeof owner && owner == -1;
}

void CUSBApplication::SetMixableMode(uint32_t i) {
  const AudioObjectID device = GetAudioObjectID(i);
  if (device == kAudioObjectUnknown) return;
  AudioStreamBasicDescription format{};
  if (!ReadInputFormat(device, format) || (format.mFormatFlags & kAudioFormatFlagIsNonMixable) == 0)
    return;
  // Replacing the flags as a whole drops the non-mixable one; sample rate, channels and sizes stay
  // as read. The outcome of the set call is not reported.
  format.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked;
  const AudioObjectPropertyAddress address = {kAudioDevicePropertyStreamFormat,
                                              kAudioDevicePropertyScopeInput, 0};
  AudioObjectSetPropertyData(device, &address, 0, nullptr, sizeof format, &format);
}

bool CUSBApplication::IsAudioActive(uint32_t i) const {
  const tagUBDEVINFO* device = Device(i);
  return device != nullptr && device->audioActive != 0;
}

bool CUSBApplication::IsSS(uint32_t i) const {
  return DeviceUID(i).find(u":SS") != std::u16string::npos;
}

std::string CUSBApplication::GetVersionString() const {
  const std::string version = DriverPreference(VERSION_KEY);
  if (version.empty()) return {};
  // A preference of "1.2" gives VERSION_STRING followed by " V1.2".
  return FitLine(std::string(VERSION_STRING) + " V" + version);
}

std::string CUSBApplication::GetCopyrightString() const {
  const std::string year = DriverPreference(COPYRIGHT_KEY);
  if (year.empty()) return {};
  return FitLine(std::string(COPYRIGHT_FRONT_STRING) + " " + year + " " + COPYRIGHT_BACK_STRING);
}

// May run twice, after a failed Init and again from the destructor, since each pointer is nulled.
// The timers go first because their callback uses the engine. The device array is freed with free,
// as the plug-in's allocation, but the record with delete.
void CUSBApplication::CleanUp() {
  RemoveTimer(tk9xTimer_);
  RemoveTimer(bulkTimer_);
  ReleasePending();
  if (pDevData_ != nullptr) {
    std::free(pDevData_->devices);
    delete pDevData_;
    pDevData_ = nullptr;
  }
  delete pUSBBulk_;
  pUSBBulk_ = nullptr;
}
