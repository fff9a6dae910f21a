#include "CBulkRequest.h"

#include <cstring>

#include "ProductIdTables.h"
#include "RequestFormats.h"

namespace {

constexpr uint8_t kReplyMasks[kRequestCount] = {0x01, 0x01, 0x01, 0x01, 0x07, 0x03};
// The largest value a set may OR into its byte 12 without leaving the data range.
constexpr int kLargestSetValue = 15;

}  // namespace

CBulkRequest::~CBulkRequest() {
  if (m_pIUsbBulkPort != nullptr) m_pIUsbBulkPort->Release();
}

void CBulkRequest::SetIUsbBulkPort(IUsbBulkPort* port, uint16_t productId) {
  if (port != m_pIUsbBulkPort) {
    if (port != nullptr) port->AddRef();
    if (m_pIUsbBulkPort != nullptr) m_pIUsbBulkPort->Release();
    m_pIUsbBulkPort = port;
  }
  if (port == nullptr) {
    m_productId = kNoProduct;
  } else if (IsModelIn(DeviceViewModelID, productId)) {
    m_productId = productId;
  }
}

HRESULT CBulkRequest::RequestGet(ERequest item) {
  if (m_pIUsbBulkPort == nullptr || !ModelCarriesItem(m_productId, item)) return E_FAIL;
  RequestMessage message = gGetDataFormat;
  SetRequestData(message.bytes, kRequestByte4, item);
  return Send(message.bytes);
}

HRESULT CBulkRequest::RequestSet(ERequest item, int value) {
  if (m_pIUsbBulkPort == nullptr || !ModelCarriesItem(m_productId, item)) return E_FAIL;
  if (value < 0 || value > kLargestSetValue) return E_INVALIDARG;
  RequestMessage message = gSetDataFormat;
  SetRequestData(message.bytes, kRequestByte4, item);
  message.bytes[12] |= static_cast<uint8_t>(value);
  return Send(message.bytes);
}

HRESULT CBulkRequest::Send(uint8_t* message) {
  return m_pIUsbBulkPort->Output(OUTPUT_SYNC, kRequestLength, message,
                                 reinterpret_cast<unsigned long>(this));
}

bool CBulkRequest::IsIndexInfo(ERequest item, const uint8_t* data, uint32_t length) {
  if (data == nullptr || length != kRequestLength) return false;
  _REQUEST_HEADER_FORMAT expected = gReplyHeaderFormat;
  SetRequestData(expected.bytes, kReplyByte4, item);
  return std::memcmp(data, expected.bytes, sizeof expected.bytes) == 0 && data[13] == 0xF7;
}

HRESULT CBulkRequest::GetIndex(ERequest item, const uint8_t* data, uint32_t length, int* value) {
  if (value == nullptr || !IsIndexInfo(item, data, length)) return E_FAIL;
  *value = data[12] & kReplyMasks[item];
  return S_OK;
}
