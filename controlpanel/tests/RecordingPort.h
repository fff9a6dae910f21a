#pragma once
// A bulk port that records what is sent through it and counts its
// references, for the settings protocol's byte tables.

#include <USBBulk/IUsbBulkPort.h>

#include <atomic>
#include <vector>

class RecordingPort final : public IUsbBulkPort {
 public:
  HRESULT QueryInterface(REFIID, LPVOID* ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ULONG(++references); }
  ULONG Release() override { return ULONG(--references); }
  HRESULT RegisterObserver(uint32_t, IUsbBulkPortObserver*) override { return S_OK; }
  HRESULT Output(uint32_t kind, uint32_t length, uint8_t* bytes, unsigned long) override {
    kinds.push_back(kind);
    sent.emplace_back(bytes, bytes + length);
    return result;
  }
  HRESULT Reset(uint32_t) override { return E_NOTIMPL; }

  std::atomic<int32_t> references{1};
  std::vector<uint32_t> kinds;
  std::vector<std::vector<uint8_t>> sent;
  HRESULT result = S_OK;
};
