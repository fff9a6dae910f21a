/*
 * Feeds the data a bulk port receives to a MidiReceiveThread that set() puts in place and clear()
 * takes away. receiveMutex_ covers both the swap and each delivery, so Event() never enqueues to a
 * thread that is being destroyed. Without a thread the data is dropped and the port still gets
 * S_OK.
 */
#include "UsbBulkPortObserverForUpdater.h"

UsbBulkPortObserverForUpdater* UsbBulkPortObserverForUpdater::create() {
  auto* observer = new UsbBulkPortObserverForUpdater;
  observer->Init_UsbBulkPortObserverForUpdater();
  return observer;
}

UsbBulkPortObserverForUpdater::~UsbBulkPortObserverForUpdater() {
  clear();
}

void UsbBulkPortObserverForUpdater::Init_UsbBulkPortObserverForUpdater() {
  clear();
}

void UsbBulkPortObserverForUpdater::set(ICommandEngine* engine, int receivePeriodMs) {
  auto thread = std::make_unique<MidiReceiveThread>(engine, receivePeriodMs);
  std::lock_guard guard(receiveMutex_);
  receiveThread_ = std::move(thread);
}

void UsbBulkPortObserverForUpdater::clear() {
  std::unique_ptr<MidiReceiveThread> thread;
  {
    std::lock_guard guard(receiveMutex_);
    // Only the pointer moves under the lock; the thread is destroyed after the lock is released,
    // so Event() is not held up meanwhile.
    thread = std::move(receiveThread_);
  }
  thread.reset();
}

HRESULT UsbBulkPortObserverForUpdater::Event(IUsbBulkPort*, _USBBULKPORT_EVENT event,
                                             unsigned long first, unsigned long) {
  if (event == USBBULKPORT_EVENT_SEND_DONE) return S_OK;
  const auto* data = reinterpret_cast<const tagUBPDATA*>(first);
  if (event != USBBULKPORT_EVENT_DATA_RECEIVED || data == nullptr || data->data == nullptr) {
    return E_FAIL;
  }
  std::lock_guard guard(receiveMutex_);
  if (receiveThread_) receiveThread_->enqueue(data->data, data->length);
  return S_OK;
}
