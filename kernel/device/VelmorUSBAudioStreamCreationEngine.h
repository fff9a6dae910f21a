#pragma once
// What stream creation asks of the engine it builds streams for, whichever
// front-end it belongs to. A stream is handed around as its isochronous
// control; the engine keeps whatever else it builds around it (the family's
// stream, its available formats) and finds it again by that control.

#include <IOKit/IOReturn.h>
#include <IOKit/audio/IOAudioTypes.h>
#include <IOKit/usb/USB.h>

class VelmorUSBAudioStreamControl;

class VelmorUSBAudioStreamCreationEngine {
 public:
  // A new stream on the interface, held by the caller until addStream or
  // releaseStream; null when it cannot be made.
  virtual VelmorUSBAudioStreamControl* createStream(
      const IOUSBInterfaceDescriptor* interfaceDescriptor, bool isInput,
      UInt32 startingChannel) = 0;
  // Attaches the stream and appends it to its direction's list; the
  // caller's reference is given up whatever the answer.
  virtual IOReturn addStream(VelmorUSBAudioStreamControl* stream) = 0;
  virtual void releaseStream(VelmorUSBAudioStreamControl* stream) = 0;
  // The index-th stream of a direction in creation order; null past the end.
  virtual VelmorUSBAudioStreamControl* getStream(bool isInput, UInt32 index) = 0;
  virtual void setInputAsynchronous(bool asynchronous) = 0;
  virtual void addAvailableFormat(VelmorUSBAudioStreamControl* stream,
                                  const IOAudioStreamFormat& format,
                                  const IOAudioSampleRate& rate) = 0;
  virtual void clearAvailableFormats(VelmorUSBAudioStreamControl* stream) = 0;
  virtual void setSavedFormat(VelmorUSBAudioStreamControl* stream,
                              const IOAudioStreamFormat& format) = 0;
  // The stream's current format, without a format change.
  virtual IOReturn setCurrentFormat(VelmorUSBAudioStreamControl* stream,
                                    const IOAudioStreamFormat& format) = 0;
  virtual IOReturn performFormatChange(VelmorUSBAudioStreamControl* stream,
                                       const IOAudioStreamFormat* format,
                                       const IOAudioSampleRate* rate) = 0;
  virtual void setSampleRate(const IOAudioSampleRate* rate) = 0;
  virtual void updateChannelNames() = 0;

 protected:
  ~VelmorUSBAudioStreamCreationEngine() = default;
};
