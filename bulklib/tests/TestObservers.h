/*
 * The shared base supplies the reference counting, and derived observers add an Event override
 * that may run on a delivering thread while the test reads the results from its own. Recorded
 * lists are therefore guarded by a mutex and handed out as copies, and plain tallies are atomic.
 * An observer starts with one reference, which belongs to the test, so it has to be created with
 * new and given up with Release().
 */
#pragma once
// Client-side observer objects for the plug-in's three observer interfaces:
// COM-style, counted atomically, recording what they are told.

#include <USBBulk/IUsbBulk.h>
#include <USBBulk/IUsbBulkDev.h>
#include <USBBulk/IUsbBulkPort.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace bulktest {

using Bytes = std::vector<uint8_t>;

template <class Interface>
class TestObserver : public Interface {
 public:
  HRESULT QueryInterface(REFIID, LPVOID* ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ULONG(++count_); }
  ULONG Release() override {
    // The new count is kept in a local because count_ is gone once the object has deleted itself;
    // the last Release() still returns 0.
    const int32_t count = --count_;
    if (count == 0) delete this;
    return ULONG(count);
  }
  int32_t references() const { return count_; }

 protected:
  virtual ~TestObserver() = default;

 private:
  std::atomic<int32_t> count_{1};
};

class ListObserver final : public TestObserver<IUsbBulkObserver> {
 public:
  HRESULT Event(_USBBULK_EVENT event) override {
    std::lock_guard lock(lock_);
    events_.push_back(event);
    return S_OK;
  }
  std::vector<uint32_t> events() {
    std::lock_guard lock(lock_);
    return events_;
  }

 private:
  std::mutex lock_;
  std::vector<uint32_t> events_;
};

class DevObserver final : public TestObserver<IUsbBulkDevObserver> {
 public:
  HRESULT Event(_USBBULKDEV_EVENT event) override {
    if (event == USBBULKDEV_EVENT_PARAMETER_CHANGED) ++changes_;
    return S_OK;
  }
  int changes() const { return changes_; }

 private:
  std::atomic<int> changes_{0};
};

// Drops a reference to the object it observes from inside its first event.
template <class Interface, class EventKind>
class ReleasingObserver final : public TestObserver<Interface> {
 public:
  explicit ReleasingObserver(IUnknown* observed) : observed_(observed) {}
  HRESULT Event(EventKind) override {
    // Only the first call sees 1, so later events cannot give up the same reference again.
    if (++calls_ == 1) observed_->Release();
    return S_OK;
  }
  int calls() const { return calls_; }

 private:
  IUnknown* observed_;
  std::atomic<int> calls_{0};
};

// One event a port observer was told of; data holds the received bytes.
struct PortEvent {
  uint32_t event;
  unsigned long first;
  unsigned long second;
  Bytes data;
};

class PortObserver final : public TestObserver<IUsbBulkPortObserver> {
 public:
  // Runs inside each call, after it was recorded.
  std::function<void(const PortEvent&)> onEvent;

  HRESULT Event(IUsbBulkPort*, _USBBULKPORT_EVENT event, unsigned long first,
                unsigned long second) override {
    PortEvent recorded{event, first, second, {}};
    if (event == USBBULKPORT_EVENT_DATA_RECEIVED) {
      // For this event first carries a pointer to a tagUBPDATA. The bytes are copied and the
      // pointer replaced by 0, so a stored event never refers to the sender's buffer after the
      // call.
      const auto* data = reinterpret_cast<const tagUBPDATA*>(first);
      recorded.data.assign(data->data, data->data + data->length);
      recorded.first = 0;
    }
    {
      std::lock_guard lock(lock_);
      events_.push_back(recorded);
    }
    // Called with the lock released, because the mutex is not recursive and the callback may want
    // events() or received().
    if (onEvent) onEvent(recorded);
    return S_OK;
  }
  std::vector<PortEvent> events() {
    std::lock_guard lock(lock_);
    return events_;
  }
  // The received bytes, joined.
  Bytes received() {
    std::lock_guard lock(lock_);
    Bytes all;
    for (const PortEvent& e : events_) all.insert(all.end(), e.data.begin(), e.data.end());
    return all;
  }

 private:
  std::mutex lock_;
  std::vector<PortEvent> events_;
};

}  // namespace bulktest
