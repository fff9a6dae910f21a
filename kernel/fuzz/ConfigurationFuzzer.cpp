// Builds the descriptor model from arbitrary configuration bytes and reads
// every part of the tree. The first byte picks the device's vendor (the
// maker's when odd), so the vendor-class remap is reached too.
#include <cstddef>
#include <cstdint>

#include "VelmorKernelConfig.h"
#include "VelmorUSBAudio0200ControlInterface3.h"
#include "VelmorUSBAudioConfiguration3.h"

namespace {

// Volatile, so the compiler has to keep each write and with it the calls that produce the value.
// The sums themselves mean nothing.
volatile UInt32 gSink;

void readStreaming(VelmorUSBAudioStreamInterface3* s) {
  IOAudioStreamFormat format{};
  s->makeAudioStreamFormat(&format, s->getChannels(), 0);
  UInt8 address = 0;
  gSink = s->getChannels() + s->getBytesPerSample() + s->getFormatType() + s->isInput() +
          s->getTransactionsPerUSBFrame(kUSBHostConnectionSpeedHigh) + s->getMaxPacketSize() +
          s->getBytesPerInterval() + s->findEndpointAddress(&address) + s->hasSampleFreqControl() +
          s->getSynchronizationType() + s->isAvailableSampleRate(48000) + format.fBitWidth;
}

void readInterface(VelmorUSBAudioInterface3* i) {
  UInt16 size = 0;
  UInt8 value = 0;
  // Four indexes are asked without looking at the endpoint count, so an interface with fewer
  // endpoints is also read past its last one.
  for (unsigned int k = 0; k < 4; ++k) {
    gSink = i->getEndpointAddress(k, &value) + i->getMaxPacketSize(k, &size) +
            i->getInterval(k, &value) + i->getAttributes(k, &value) +
            i->getBytesPerInterval(k, &size);
  }
  if (auto* s = OSDynamicCast(VelmorUSBAudioStreamInterface3, i)) readStreaming(s);
  if (auto* c = OSDynamicCast(VelmorUSBAudio0200ControlInterface3, i)) {
    // Runs from 0 to one past the count to cover both ends of the range; a null answer is skipped.
    for (UInt32 k = 0; k <= c->getNumOfClockSources() + 1; ++k) {
      if (VelmorUSBAudioClockSource3* clock = c->getClockSource(k)) gSink = clock->getClockType();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // data[0] is read next, so empty input has to leave first. A single byte is accepted and
  // attaches with length 0.
  if (size < 1 || size > 0x10000) return 0;
  const UInt16 vendor = data[0] & 1 ? kVelmorVendorID : 0x0A11;
  auto* configuration = new VelmorUSBAudioConfiguration3;
  configuration->init(vendor, 1, 1);
  configuration->attach(reinterpret_cast<const IOUSBConfigurationDescriptor*>(data + 1),
                        static_cast<UInt32>(size - 1));
  // Covers every value an interface number can have. The counter is wider than the number, as an
  // eight-bit one would wrap to 0 and never reach 256.
  for (unsigned int number = 0; number < 256; ++number) {
    const auto n = static_cast<UInt8>(number);
    OSArray* alternates = configuration->getInterface(n);
    for (unsigned int a = 0; alternates && a < alternates->getCount(); ++a) {
      readInterface(OSDynamicCast(VelmorUSBAudioInterface3, alternates->getObject(a)));
    }
    UInt8 alternate = 0;
    // Asked for each number, whether or not the configuration has such an interface.
    gSink = configuration->selectAlternateSetting(n, 44100, &alternate) +
            configuration->isValidSampleRate(n, 1, 48000);
  }
  gSink = configuration->getControlInterface() != nullptr;
  // Balances the new above. The fuzzer calls this function repeatedly in one process, so models
  // left behind would pile up.
  configuration->release();
  return 0;
}
