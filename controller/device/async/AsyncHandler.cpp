/*
 * Carries messages between a bulk device and the parameter memory, and reports what arrives to the
 * registered observers. Received bytes enter at notifyBulkPortEvent, are cut into messages by
 * consume, decoded by take and routed by dispatch. Outgoing commands pass through sendCommand,
 * which keeps the books for an awaited all-data dump, and then send, which encodes them for the
 * open port. The retry timer joins the two directions: sendCommand starts it, takeAllData stops
 * it, and retryAllData repeats the request in between. A port has to be open before anything can
 * be sent.
 */
#include "AsyncHandler.h"

#include <BulkDevNotificationBridge.h>
#include <BulkPortNotificationBridge.h>
#include <DevicePath.h>
#include <ModelInterfaces.h>

#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <utility>

namespace {

constexpr uint8_t kSysExStart = 0xF0;
constexpr uint8_t kSysExEnd = 0xF7;
constexpr size_t kSerialUnits = 256;

// The number of "StackID=%d" in the serial-number text; false for another form.
bool stackIdOf(const tagUBSTRING& serial, int& stackId) {
  if (serial.count == 0) return false;
  // One more than the field holds, so the scan always finds a terminator.
  wchar_t wide[kSerialUnits + 1] = {};
  for (size_t i = 0; i < kSerialUnits; ++i) wide[i] = wchar_t(serial.chars[i]);
  // The result is 1 only if a number was read: "StackID=3" gives 3, while "StackID=" or any other
  // text gives false. Text after the number is ignored.
  return std::swscanf(wide, L"StackID=%d", &stackId) == 1;
}

// Frees what the protocol's read allocated; the type decides which member holds it. Types that
// dispatch ignores, such as RCV_CHUNK2_DATA, are listed too, because their payload is allocated
// all the same. A new type with a heap payload needs a case here.
void freePayload(CommandData& record) {
  switch (record.type) {
    case RCV_METER_LEVEL:
    case RCV_METER_DB:
    case RCV_VERSION:
    case RCV_HDMI_INFO:
      std::free(record.buffer.data);
      break;
    case RCV_ALL_DATA:
    case RCV_CHUNK2_DATA:
    case RCV_SCENE_DATA:
    case RCV_ALL_DATA_WITH_REQID:
    case RCV_CHUNK2_DATA_WITH_REQID:
    case RCV_SCENE_DATA_WITH_REQID:
      std::free(record.bulk.data);
      break;
    case RCV_PORT_STATUS:
      for (PortStatusList& list : record.portStatus.lists) std::free(list.pairs);
      break;
    default:
      break;
  }
}

}  // namespace

// The timer fires once per start, so each further wait is started explicitly. Its callback
// captures this without a context object, which holds because the handler owns the timer.
AsyncHandler::AsyncHandler(IMemAPI* memApi)
    : memApi_(memApi), allDataWait_(std::make_unique<QTimer>()) {
  createModelProtocol(protocol_, memApi);
  allDataWait_->setSingleShot(true);
  QObject::connect(allDataWait_.get(), &QTimer::timeout, [this] { retryAllData(); });
}

AsyncHandler::~AsyncHandler() {
  deleteModelProtocol(protocol_);
}

// Tries the ports in index order and keeps the first that opens. The members are set only after
// that, so a failed call leaves the handler as it was. Call closePort before opening again: the
// bridge pointers are overwritten here without a delete.
bool AsyncHandler::openPort(IUsbBulkDev* device) {
  if (device == nullptr) return false;
  uint32_t count = 0;
  if (device->GetPorts(&count) < 0 || count == 0) return false;
  IUsbBulkPort* port = nullptr;
  for (uint32_t index = 0; index < count && port == nullptr; ++index) {
    IUsbBulkPort* opened = nullptr;
    if (device->OpenPort(index, &opened) >= 0) port = opened;
  }
  if (port == nullptr) return false;
  device_ = device;
  port_ = port;
  deviceBridge_ = createBulkDevProcess(device, this);
  portBridge_ = createBulkPortProcess(port, this);
  // Needs device_ set, so it comes last; this gives the observers their first device information
  // without waiting for a change.
  notifyBulkDevParameterChanged();
  return true;
}

// Returns whether there was anything to close; a second call finds null pointers and returns
// false. device_ and port_ are only forgotten here, not released.
bool AsyncHandler::closePort() {
  const bool had = deviceBridge_ != nullptr || portBridge_ != nullptr;
  delete deviceBridge_;
  deviceBridge_ = nullptr;
  delete portBridge_;
  portBridge_ = nullptr;
  device_ = nullptr;
  port_ = nullptr;
  return had;
}

// The base is named in this and the following methods because three bases offer
// registerNotification and unregisterNotification, and an unqualified call would be ambiguous.
bool AsyncHandler::registerMeterObserver(IMeterObserver* observer) {
  return TNotificationContainer<IMeterObserver>::registerNotification(observer);
}

bool AsyncHandler::unregisterMeterObserver(IMeterObserver* observer) {
  return TNotificationContainer<IMeterObserver>::unregisterNotification(observer);
}

bool AsyncHandler::registerStatusObserver(IStatusObserver* observer) {
  return TNotificationContainer<IStatusObserver>::registerNotification(observer);
}

bool AsyncHandler::unregisterStatusObserver(IStatusObserver* observer) {
  return TNotificationContainer<IStatusObserver>::unregisterNotification(observer);
}

bool AsyncHandler::registerFunctionObserver(IFunctionObserver* observer) {
  return TNotificationContainer<IFunctionObserver>::registerNotification(observer);
}

bool AsyncHandler::unregisterFunctionObserver(IFunctionObserver* observer) {
  return TNotificationContainer<IFunctionObserver>::unregisterNotification(observer);
}

bool AsyncHandler::sendCommand(uint16_t command, const void* data, uint32_t size) {
  if (command == CMD_REQUEST_ALL_DATA) {
    // A new request starts the retries afresh.
    allDataRetries_ = kAllDataRetries;
    allDataRetried_ = false;
    askedWhileAwaited_.clear();
    // The wait starts before the send and whatever its result, so a request that could not be sent
    // is retried as well.
    allDataWait_->start(kAllDataWaitMs);
  } else if (command == CMD_GET_PRM && data != nullptr && allDataWait_->isActive()) {
    // Copies a whole PRM_INFO without looking at size, so data must point to one. The command is
    // still sent at once below; the copy serves only a possible repeat.
    askedWhileAwaited_.push_back(*static_cast<const PRM_INFO*>(data));
  }
  return send(command, data, size);
}

// Reached from the timer and from a refused dump. If nothing arrives, requests go out at 0, 500,
// 1000 and 1500 ms, and the timeout at 2000 ms gives up.
void AsyncHandler::retryAllData() {
  if (allDataRetries_ <= 0) {
    // Given up: the instance stays unsynchronised, as after any failed sync.
    allDataWait_->stop();
    askedWhileAwaited_.clear();
    return;
  }
  --allDataRetries_;
  allDataRetried_ = true;
  allDataWait_->start(kAllDataWaitMs);
  // Goes through send, not sendCommand, which would set the retry count back to its full value
  // each time and never give up.
  send(CMD_REQUEST_ALL_DATA, nullptr, 0);
}

// Encodes one command and puts it out. True means that the port took the bytes, not that the
// device answered. Without a port the encoded bytes are still freed, so a retry firing after
// closePort merely returns false.
bool AsyncHandler::send(uint16_t command, const void* data, uint32_t size) {
  if (protocol_ == nullptr) return false;
  uint8_t* bytes = nullptr;
  uint32_t length = 0;
  if (!protocol_->write(bytes, length, command, data, int(size))) return false;
  const bool sent = port_ != nullptr && port_->Output(transmitMode_, length, bytes, 0) >= 0;
  std::free(bytes);
  return sent;
}

// Sends ready-made bytes past the protocol and the dump bookkeeping: an all-data request sent this
// way starts no wait.
bool AsyncHandler::sendData(unsigned char* data, unsigned int size) {
  if (port_ == nullptr) return false;
  return port_->Output(transmitMode_, size, data, 0) >= 0;
}

void AsyncHandler::idle() {
  if (deviceBridge_ != nullptr) deviceBridge_->idle();
  if (portBridge_ != nullptr) portBridge_->idle();
}

// An override must return an object made with new, or null, as closePort deletes it. The same
// holds for the port's bridge.
IBulkLibProcess* AsyncHandler::createBulkDevProcess(IUsbBulkDev* device,
                                                    IBulkDevNotification* target) {
  return new BulkDevNotificationBridge(target, device);
}

IBulkLibProcess* AsyncHandler::createBulkPortProcess(IUsbBulkPort* port,
                                                     IBulkPortNotification* target) {
  return new BulkPortNotificationBridge(target, port);
}

void AsyncHandler::notifyBulkDevParameterChanged() {
  if (device_ == nullptr) return;
  tagUBDEVINFO info{};
  if (device_->GetDevInfo(&info) < 0) return;
  const std::wstring path = devicePathOf(info.deviceUID);
  int stackId = 0;
  const bool hasStackId = stackIdOf(info.serialNumber, stackId);
  notify<IStatusObserver>([&](IStatusObserver* observer) {
    observer->notifyStatusAsioVID(info.vendorID);
    observer->notifyStatusAsioPID(info.productID);
    observer->notifyStatusAsioDevPath(path);
    observer->notifyStatusAsioSampleRate(info.sampleRate);
    observer->notifyStatusAsioInputChannels((unsigned short)info.inputChannels);
    observer->notifyStatusAsioOutputChannels((unsigned short)info.outputChannels);
    observer->notifyStatusAsioAudioActive(info.audioActive != 0);
    // Left out when the serial number has no stack ID, so that observers are not told of a stack
    // ID 0 that the device never gave.
    if (hasStackId) observer->notifyStatusAsioStackId((unsigned short)stackId);
  });
}

void AsyncHandler::notifyBulkPortEvent(const unsigned char* data, int length) {
  if (protocol_ == nullptr || data == nullptr || length <= 0) return;
  const auto count = uint32_t(length);
  // With nothing kept, messages are read straight from the caller's bytes and only an unfinished
  // tail is copied.
  if (buffer_.empty()) {
    const uint32_t rest = consume(data, count);
    if (rest < count) buffer_.assign(data + rest, data + count);
  } else {
    // The kept bytes are one unfinished message, an F0 and bytes that are
    // neither F0 nor F7: the first of these in the new bytes decides. An F7
    // ends the kept message there, an F0 drops it and starts the next; none
    // leaves it unfinished. So the kept bytes are never scanned again, and a
    // long message is joined in time linear in its size.
    const uint8_t* marker = std::find_if(
        data, data + count, [](uint8_t byte) { return byte == kSysExStart || byte == kSysExEnd; });
    const auto kept = uint32_t(buffer_.size());
    buffer_.insert(buffer_.end(), data, data + count);
    if (marker != data + count) {
      uint32_t from = kept + uint32_t(marker - data);
      if (*marker == kSysExEnd) {
        // Example: F0 01 02 is kept and 03 F7 F0 04 arrives. The F7 is at offset 4 of the joined
        // buffer, so the first 5 bytes are taken as a message, and F0 04 stays for the next
        // delivery.
        take(buffer_.data(), from + 1);
        from += 1;
      }
      // consume counts from the pointer it is given, hence the added from. Dispatch works on
      // pointers into buffer_, so nothing called from it may change buffer_ before the erase.
      const uint32_t rest = from + consume(buffer_.data() + from, uint32_t(buffer_.size()) - from);
      buffer_.erase(buffer_.begin(), buffer_.begin() + rest);
    }
  }
  if (buffer_.size() > kMaxPendingMessage) buffer_.clear();
}

// Bytes from the returned offset on are to be kept, those before it are done with. A kept rest
// begins with F0, which notifyBulkPortEvent relies on when it joins the next bytes.
uint32_t AsyncHandler::consume(const uint8_t* bytes, uint32_t total) {
  uint32_t position = 0;
  while (position < total) {
    uint32_t start = 0;
    uint32_t length = 0;
    if (!protocol_->split(start, length, position, bytes, total)) {
      // Bytes before any F0 belong to no message.
      return start < total && bytes[start] == kSysExStart ? start : total;
    }
    take(bytes + start, length);
    position = start + length;
  }
  return position;
}

// The record is zeroed bytewise, so CommandData must stay plain data. Its payload is freed right
// after dispatch: observers have to copy whatever they want to keep. A message that read refuses
// is dropped.
void AsyncHandler::take(const uint8_t* message, uint32_t length) {
  CommandData record;
  std::memset(&record, 0, sizeof record);
  if (protocol_->read(record, message, int(length))) {
    dispatch(record);
    freePayload(record);
  }
}

void AsyncHandler::dispatch(CommandData& record) {
  switch (record.type) {
    case RCV_PRM:
    case RCV_PRM_WITH_REQID:
      if (memApi_ != nullptr) {
        memApi_->SetPrm(record.prm.id, record.prm.ch, record.prm.value, record.prm.index,
                        record.prm.flags, false);
      }
      break;
    case RCV_METER_LEVEL:
      notify<IMeterObserver>([&](IMeterObserver* observer) {
        observer->notifyMeterLvlUpdated(static_cast<unsigned int*>(record.buffer.data),
                                        record.buffer.size);
      });
      break;
    case RCV_METER_DB:
      notify<IMeterObserver>([&](IMeterObserver* observer) {
        observer->notifyMeterDbUpdated(static_cast<unsigned int*>(record.buffer.data),
                                       record.buffer.size);
      });
      break;
    case RCV_ALL_DATA:
      takeAllData(record);
      break;
    case RCV_SCENE_DATA:
      if (memApi_ == nullptr) break;
      memApi_->SetSceneData(record.bulk.data, record.bulk.size, IMemAPI::SEND_NONE);
      notify<IStatusObserver>(
          [](IStatusObserver* observer) { observer->notifyStatusDirtyCleared(); });
      break;
    case RCV_VERSION: {
      const char* text = static_cast<const char*>(record.buffer.data);
      // A std::string must not be built from a null pointer, so a missing text is reported as an
      // empty version.
      const std::string version = text != nullptr ? std::string(text) : std::string();
      notify<IStatusObserver>(
          [&](IStatusObserver* observer) { observer->notifyStatusFirmwareVersion(version); });
      break;
    }
    // Unlike RCV_ALL_DATA, this neither ends the wait for a dump nor tells the status observers.
    case RCV_ALL_DATA_WITH_REQID:
      if (memApi_ != nullptr) memApi_->SetAllData(record.bulk.data, record.bulk.size, true);
      break;
    case RCV_SCENE_DATA_WITH_REQID:
      if (memApi_ != nullptr) {
        memApi_->SetSceneData(record.bulk.data, record.bulk.size, IMemAPI::SEND_NONE);
      }
      break;
    case RCV_SAVE_CONFIG:
      notify<IFunctionObserver>(
          [&](IFunctionObserver* observer) { observer->notifyFunctionSaveConfig(record.value); });
      break;
    case RCV_DISCARD_CONFIG:
      notify<IFunctionObserver>([&](IFunctionObserver* observer) {
        observer->notifyFunctionDiscardConfig(record.value);
      });
      break;
    case RCV_FACTORY_RESET:
      notify<IFunctionObserver>(
          [](IFunctionObserver* observer) { observer->notifyFunctionFactoryReset(); });
      break;
    case RCV_HDMI_INFO:
      notify<IStatusObserver>([&](IStatusObserver* observer) {
        observer->notifyHdmiInfo(static_cast<unsigned char*>(record.buffer.data),
                                 record.buffer.size);
      });
      break;
    case RCV_PORT_STATUS:
      notifyPortStatus(record);
      break;
    case RCV_MODEL_ID:
      notify<IStatusObserver>([&](IStatusObserver* observer) {
        observer->notifyModelIDRequest((unsigned short)record.value);
      });
      break;
    default:
      break;
  }
}

void AsyncHandler::takeAllData(const CommandData& record) {
  if (memApi_ == nullptr) return;
  if (memApi_->SetAllData(record.bulk.data, record.bulk.size, clearDirtyOnAllData_) != S_OK) {
    // The memory still holds what it held: the device is not synchronised.
    if (allDataWait_->isActive()) retryAllData();
    return;
  }
  allDataRetries_ = 0;
  allDataWait_->stop();
  const std::vector<PRM_INFO> again = std::exchange(askedWhileAwaited_, {});
  // Without a retry, the parameters were asked for after the only dump request, so their answers
  // are not overwritten. With one, say a request at 0 ms, a parameter at 100 and a retry at 500,
  // the parameter is asked for again.
  if (allDataRetried_) {
    for (const PRM_INFO& record : again) send(CMD_GET_PRM, &record, 0);
  }
  if (clearDirtyOnAllData_) {
    notify<IStatusObserver>(
        [](IStatusObserver* observer) { observer->notifyStatusDirtyCleared(); });
  }
  // Comes last, when the memory holds the new data and the wait is over.
  notify<IStatusObserver>([](IStatusObserver* observer) { observer->notifyStatusAllData(); });
}

void AsyncHandler::notifyPortStatus(const CommandData& record) {
  notify<IStatusObserver>(
      [](IStatusObserver* observer) { observer->notifyStatusPortStatusChangeStart(); });
  unsigned short kind = 0;
  for (const PortStatusList& list : record.portStatus.lists) {
    // A list without pairs counts as empty but is still reported, so kind keeps matching the
    // list's position. Pairs (1, 3) and (0, 5) as state and type become enables 1, 0 and types 3,
    // 5; both arrays live only during the call.
    const unsigned short count = list.pairs != nullptr ? list.count : 0;
    std::vector<unsigned short> enables(count);
    std::vector<unsigned short> types(count);
    for (unsigned short i = 0; i < count; ++i) {
      enables[i] = list.pairs[i].state;
      types[i] = list.pairs[i].type;
    }
    notify<IStatusObserver>([&](IStatusObserver* observer) {
      observer->notifyStatusPortStatusChanged(kind, count, enables.data(), types.data());
    });
    ++kind;
  }
  notify<IStatusObserver>(
      [](IStatusObserver* observer) { observer->notifyStatusPortStatusChangeEnd(); });
}
