#pragma once
// The front-end's input stream: the completions write the ring and move the
// write position under the stream's lock; the family reads the position as
// the stream's current sample frame.

#include <IOKit/IOLocks.h>

#include "VelmorUSBAudioStream2.h"

class VelmorUSBAudioInputStream : public VelmorUSBAudioStream2 {
  OSDeclareDefaultStructors(VelmorUSBAudioInputStream)

 public:
  bool initWithAudioEngine(IOAudioEngine* engine, IOAudioStreamDirection direction,
                           UInt32 startChannelID, const char* streamDescription,
                           OSDictionary* properties) override;
  // The write offset, less the ring size when not below it, in frames.
  UInt32 getCurrentSampleFrame() override;
  // The transfers' lock when there are transfers.
  IOLock* getLock() const;
  bool allocateSampleBuffer(UInt32 ringBytes);
  // A completion's new write offset in bytes.
  void ringWritten(UInt32 writeOffset);
  // The same from the transfers, which hold their lock.
  void transfersWrote(UInt32 writeOffset);

 protected:
  void free() override;
  VelmorUSBAudioStream3* createTransfers() override;

 private:
  IOLock* lock_ = nullptr;
  UInt32 writeOffset_ = 0;
};
