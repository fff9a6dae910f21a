#pragma once
// The isochronous half of the front-end's input stream: the user-client
// front-end's input transfers, with the ring holding every channel of the
// alternate setting, handed to the family's stream, and the write position
// published to it instead of a status block.

#include "VelmorUSBAudioInputStream3.h"

class VelmorUSBAudioInputStream;

class VelmorUSBAudioInputTransfers : public VelmorUSBAudioInputStream3 {
  OSDeclareDefaultStructors(VelmorUSBAudioInputTransfers)

 public:
  // The stream owns the transfers and outlives them.
  static VelmorUSBAudioInputTransfers* forStream(VelmorUSBAudioInputStream* stream);
  // The family validated the format before it reached the engine.
  IOReturn setFormatCore(const IOAudioStreamFormat* format, OSDictionary* dictionary,
                         bool callDriver) override;
  void setSampleBuffer(void* pointer, UInt32 size) override;
  // The family's stream offers the formats.
  void replaceAvailableFormats(UInt32 channels, UInt32 driverTag) override;

 protected:
  void ringPositionChanged() override;

 private:
  VelmorUSBAudioInputStream* stream_ = nullptr;
};
