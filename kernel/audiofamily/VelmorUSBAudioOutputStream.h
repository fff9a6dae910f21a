#pragma once
// The front-end's output stream: the family's erase head follows the current
// position, which each completion moves to the end of the audio transferred
// so far; the extension behind the ring repeats its start for lists that run
// past the end; the right sample a delayed channel holds is kept here.

#include "VelmorUSBAudioOutputExtension.h"
#include "VelmorUSBAudioStream2.h"

class VelmorUSBAudioOutputStream : public VelmorUSBAudioStream2 {
  OSDeclareDefaultStructors(VelmorUSBAudioOutputStream)

 public:
  // The current position, less the ring size when not below it, in frames.
  UInt32 getCurrentSampleFrame() override;
  UInt32 getSizeOfExtendSampleBuffer() const { return extension_.getSizeInUse(); }
  // extensionBytes: room for the longest list past the ring's end.
  bool allocateSampleBuffer(UInt32 ringBytes, UInt32 extensionBytes);
  // After a list's submission at listStart (bytes into the ring).
  void listSubmitted(UInt32 listStart, UInt32 listBytes);
  // At a completion's start: the end of the audio transferred so far.
  void setTransferredPosition(UInt32 position);
  const VelmorUSBAudioOutputExtension& extension() const { return extension_; }
  // Touched only by the output conversion.
  float* heldRightSample() { return &heldRight_; }

 protected:
  VelmorUSBAudioStream3* createTransfers() override;
  void ringReplaced(UInt32 extensionBytes) override;

 private:
  VelmorUSBAudioOutputExtension extension_;
  UInt32 currentPosition_ = 0;
  float heldRight_ = 0.0f;
};
