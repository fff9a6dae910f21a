#pragma once
// The isochronous half of the front-end's output stream: the user-client
// front-end's output transfers, with the ring holding every channel of the
// alternate setting. Played audio is left to the family's erase head: each
// completion moves the stream's current position instead, and each
// submission lets the stream repeat the ring's start behind its end.

#include "VelmorUSBAudioOutputStream3.h"

class VelmorUSBAudioOutputStream;

class VelmorUSBAudioOutputTransfers : public VelmorUSBAudioOutputStream3 {
  OSDeclareDefaultStructors(VelmorUSBAudioOutputTransfers)

 public:
  // The stream owns the transfers and outlives them.
  static VelmorUSBAudioOutputTransfers* forStream(VelmorUSBAudioOutputStream* stream);
  // The family validated the format before it reached the engine.
  IOReturn setFormatCore(const IOAudioStreamFormat* format, OSDictionary* dictionary,
                         bool callDriver) override;
  void setSampleBuffer(void* pointer, UInt32 size) override;
  // The family's stream offers the formats.
  void replaceAvailableFormats(UInt32 channels, UInt32 driverTag) override;

 protected:
  void completionStarts() override;
  void listSubmitted(UInt32 listStart, UInt32 listBytes) override;

 private:
  VelmorUSBAudioOutputStream* stream_ = nullptr;
};
