// The device layer's receive path: the async handler's bulk-port event joins
// deliveries into messages, decodes them with the model plug-in's protocol
// and dispatches them into the QK20 plug-in's parameter memory and the handler's
// observers. The first input byte sets the delivery length (0: the rest in
// one), the rest is what the port delivered. Whatever it holds, the handler
// stays inside its buffers, frees every payload, and leaves every value of
// the memory readable.

#include <AsyncHandler.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdlib>

#include "RecordingHandlerObserver.h"
#include "StaticModel.h"

namespace {

constexpr uint16_t kItemCount = 854;

int qtArgc = 1;
char qtName[] = "device_receive_fuzzer";
char* qtArgv[] = {qtName, nullptr};

void checkReadable(IMemAPI& memApi) {
  for (uint16_t id = 0; id < kItemCount; ++id) {
    uint16_t channels = 0;
    if (memApi.GetPrmChNum(id, channels) != 0) continue;
    for (uint16_t channel = 0; channel < channels; ++channel) {
      int32_t value = 0;
      int32_t minimum = 0;
      int32_t maximum = 0;
      if (memApi.GetPrm(id, channel, &value, 0) != S_OK) std::abort();
      if (memApi.GetPrmMinMax(id, channel, &minimum, &maximum) != S_OK) std::abort();
      if (value < minimum || value > maximum) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QCoreApplication app(qtArgc, qtArgv);
  if (size < 1) return 0;
  IMemAPI* memApi = newStaticModel();
  if (memApi == nullptr) std::abort();
  {
    devicetest::RecordingHandlerObserver observer;
    AsyncHandler handler(memApi);
    handler.registerStatusObserver(&observer);
    handler.registerMeterObserver(&observer);
    handler.registerFunctionObserver(&observer);
    const size_t step = data[0] == 0 ? size : data[0];
    for (size_t at = 1; at < size; at += step) {
      handler.notifyBulkPortEvent(data + at, int(std::min(step, size - at)));
    }
    if (handler.pendingBytes().size() > AsyncHandler::kMaxPendingMessage) std::abort();
  }
  checkReadable(*memApi);
  memApi->Release();
  return 0;
}
