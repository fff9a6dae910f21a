#pragma once
// A bulk device of the tests' own: it counts its references, has no ports and
// answers every observer registration; tests override what they need.

#include <USBBulk/IUsbBulkDev.h>

#include <atomic>

namespace devicetest {

class CountedBulkDevice : public IUsbBulkDev {
 public:
  HRESULT QueryInterface(REFIID, LPVOID* ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ULONG(++references); }
  ULONG Release() override { return ULONG(--references); }
  HRESULT GetPorts(uint32_t* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT OpenPort(uint32_t, IUsbBulkPort** port) override {
    *port = nullptr;
    return E_FAIL;
  }
  HRESULT Reset(uint32_t) override { return E_NOTIMPL; }
  HRESULT GetDevInfo(tagUBDEVINFO*) override { return E_FAIL; }
  HRESULT RegisterObserver(uint32_t, IUsbBulkDevObserver*) override { return S_OK; }

  std::atomic<int> references{1};
};

}  // namespace devicetest
