#pragma once
// The audio family front-end's device on a simulated Audio Class 2.0 device
// with the engine's streams made by the engine, each with its isochronous
// transfers on its AudioStreaming interface.
#include <IOKit/audio/IOAudioStream.h>

#include <set>

#include "FrontEndDeviceFixture.h"
#include "VelmorUSBAudioConfiguration3.h"
#include "VelmorUSBAudioInterface3.h"

namespace frontend_test {

inline IOAudioStreamFormat pcm(UInt32 channels, UInt8 depth, UInt8 width, UInt32 tag) {
  return IOAudioStreamFormat{channels,
                             kIOAudioStreamSampleFormatLinearPCM,
                             kIOAudioStreamNumericRepresentationSignedInt,
                             depth,
                             width,
                             kIOAudioStreamAlignmentLowByte,
                             kIOAudioStreamByteOrderLittleEndian,
                             1,
                             tag};
}

// The device started with the flags, "BitResolutions" [16, 24], the
// engine at 48000 Hz with an output on interface 1 (stereo 16-bit, its
// second setting) and an input on interface 2 (eight channels of 24 bits),
// each with its isochronous transfers.
class FrontEndStreamsTest : public FrontEndDeviceTest {
 protected:
  bool start(UInt32 flags) {
    if (!startDevice(flags)) return false;
    OSArray* bits = numbers({16, 24});
    device->setProperty("BitResolutions", bits);
    bits->release();
    simulated->responder().setClock(0x29, kRate, {{44100, 48000, 0}});
    engine = device->getCurrentAudioEngine();
    if (!engine) return false;
    const IOAudioSampleRate rate{kRate, 0};
    engine->setSampleRate(&rate);
    output = addStream(kIOAudioStreamDirectionOutput, pcm(2, 16, 16, 0x0201));
    input = addStream(kIOAudioStreamDirectionInput, pcm(8, 24, 32, 0x0102));
    simulated->responder().clearLog();
    return output && input;
  }
  VelmorUSBAudioStream2* addStream(IOAudioStreamDirection direction,
                                   const IOAudioStreamFormat& format) {
    auto* setting =
        device->getConfiguration()->getInterface(format.fDriverTag & 0xFF, format.fDriverTag >> 8);
    VelmorUSBAudioStream2* stream =
        setting ? engine->createAudioStream(setting->getInterfaceDescriptor(), direction, 1)
                : nullptr;
    if (!stream) return nullptr;
    stream->setSavedFormat(&format);
    stream->replaceAvailableFormats(format.fNumChannels, format.fDriverTag,
                                    device->getSampleRateArray());
    const IOReturn added = engine->addAudioStream(stream);
    stream->release();
    if (added != kIOReturnSuccess) return nullptr;
    const IOReturn set = clk::runAdvancing([&] { return stream->setFormat(&format, true); });
    return set == kIOReturnSuccess ? stream : nullptr;
  }
  // The rates at which a stream offers formats.
  static std::set<UInt32> offeredRates(VelmorUSBAudioStream2* stream) {
    std::set<UInt32> rates;
    for (UInt32 i = 0; i < stream->getNumAvailableFormats(); ++i) {
      rates.insert(stream->getAvailableFormat(i)->minimum.whole);
    }
    return rates;
  }

  VelmorUSBAudioEngine2* engine = nullptr;
  VelmorUSBAudioStream2* output = nullptr;
  VelmorUSBAudioStream2* input = nullptr;
};

}  // namespace frontend_test
