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

// The device started with the flags and the streams its engine made at
// 48000 Hz: an output on interface 1 (stereo 16-bit, its second setting,
// which the device names valid) and an input on interface 2 (eight
// channels of 24 bits), each with its isochronous transfers.
class FrontEndStreamsTest : public FrontEndDeviceTest {
 protected:
  bool start(UInt32 flags) {
    validAlternateSettings = {{1, 0x04}};
    if (!startDevice(flags)) return false;
    engine = device->getCurrentAudioEngine();
    if (!engine) return false;
    VelmorUSBAudioOutputStream* madeOutput = nullptr;
    VelmorUSBAudioInputStream* madeInput = nullptr;
    engineStreams(engine, &madeOutput, &madeInput);
    output = madeOutput;
    input = madeInput;
    simulated->responder().clearLog();
    return output && input;
  }
  // A client's format for the stream, with the rate in its dictionary
  // when not 0; the family's answer.
  IOReturn clientSetsFormat(VelmorUSBAudioStream2* stream, const IOAudioStreamFormat& format,
                            UInt32 rate) {
    OSDictionary* dictionary = IOAudioStream::createDictionaryFromFormat(&format, nullptr);
    if (rate) {
      const IOAudioSampleRate pair{rate, 0};
      OSDictionary* rateDictionary = engine->createDictionaryFromSampleRate(&pair);
      dictionary->setObject("IOAudioSampleRate", rateDictionary);
      rateDictionary->release();
    }
    const IOReturn result =
        clk::runAdvancing([&] { return stream->setFormat(&format, nullptr, dictionary, true); });
    dictionary->release();
    return result;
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
