#pragma once
// Stream creation from the descriptor model and the personality, for both
// Audio Class versions, and the rate checks that walk the same settings:
// which alternate settings become which streams, the formats and rates each
// offers, and the format and rate the engine starts with. Both front-ends'
// engines run it through their hooks.

#include <IOKit/IOReturn.h>
#include <IOKit/audio/IOAudioTypes.h>

#include "VelmorUSBAudioStreamCreationDevice.h"
#include "VelmorUSBAudioStreamCreationEngine.h"

class VelmorUSBAudioStreamControl;
class VelmorUSBAudioStreamInterface3;

class VelmorUSBAudioStreamCreation {
 public:
  VelmorUSBAudioStreamCreation(VelmorUSBAudioStreamCreationEngine* engine,
                               VelmorUSBAudioStreamCreationDevice* device)
      : engine_(engine), device_(device) {}

  // Audio Class 1.0.
  IOReturn createAudioStreams();
  IOReturn createAudioStreamsADCV2();
  // Some qualifying alternate setting supports the listed rate.
  bool isAvailableSampleRate(UInt32 rate) const;
  // The existing streams' formats made again, only at rate under the
  // current-rate-only flag.
  IOReturn limitAvailableFormats(UInt32 rate);

 private:
  struct Choice {
    IOAudioSampleRate rate{0, 0};
    IOAudioStreamFormat format{};
    bool chosen = false;
  };

  bool qualifies(const VelmorUSBAudioStreamInterface3* streaming, bool audioClass2) const;
  // The interface's stream, made from its first alternate setting that
  // has a passing rate; startChannel is indexed output 0, input 1.
  VelmorUSBAudioStreamControl* openStream(const VelmorUSBAudioStreamInterface3* streaming,
                                          const UInt32* startChannel);
  // After an alternate setting with passing rates: its direction's next
  // starting channel, and its format made the stream's current one.
  IOReturn closeAlternateSetting(VelmorUSBAudioStreamControl* stream,
                                 const VelmorUSBAudioStreamInterface3* streaming,
                                 const IOAudioStreamFormat& format, UInt32* startChannel);
  // After an interface's last alternate setting: its stream, when one was
  // made, added and forgotten for the next interface.
  IOReturn finishInterfaceStream(VelmorUSBAudioStreamControl** stream);
  IOReturn finishStreamCreation(const Choice& choice);

  VelmorUSBAudioStreamCreationEngine* engine_;
  VelmorUSBAudioStreamCreationDevice* device_;
};
