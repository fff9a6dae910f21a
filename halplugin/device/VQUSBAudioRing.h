#pragma once
// One mapped kernel ring as the IO thread copies to and from it: frames of
// interleaved samples, and for the output ring an extension area behind its
// end that repeats its first bytes. An empty ring (no bytes, no frames or no
// frame bytes) copies nothing. Copies never allocate, lock or log, and never
// touch a byte outside the ring and its extension: a frame count beyond the
// ring or a slice beyond the frame copies nothing.

#include <MacTypes.h>

class VQUSBAudioRing {
 public:
  VQUSBAudioRing() = default;
  // The extension is cut to the ring's size: it can repeat no more than
  // the ring holds.
  VQUSBAudioRing(UInt8* inBytes, UInt32 inFrames, UInt32 inFrameBytes, UInt32 inExtensionBytes);

  bool IsEmpty() const { return mBytes == nullptr; }
  UInt32 GetFrames() const { return mFrames; }
  UInt32 GetFrameBytes() const { return mFrameBytes; }

  // The ring frame of a sample time: floor modulo on the signed value, so a
  // negative time counts back from the ring's end; 0 for a time that is not
  // finite or does not fit 64 bits.
  UInt32 StartFrame(Float64 inSampleTime) const;

  // Whole frames from ring frame inStart on, continuing at frame 0.
  bool ReadFrames(UInt32 inStart, UInt32 inFrameCount, void* outBuffer) const;
  bool WriteFrames(UInt32 inStart, UInt32 inFrameCount, const void* inBuffer);
  // inSliceBytes of each frame from inSliceOffset on, packed in the buffer.
  bool ReadSlices(UInt32 inStart, UInt32 inFrameCount, UInt32 inSliceOffset, UInt32 inSliceBytes,
                  void* outBuffer) const;
  bool WriteSlices(UInt32 inStart, UInt32 inFrameCount, UInt32 inSliceOffset, UInt32 inSliceBytes,
                   const void* inBuffer);

 private:
  bool Fits(UInt32 inStart, UInt32 inFrameCount) const;

  UInt8* mBytes = nullptr;
  UInt32 mFrames = 0;
  UInt32 mFrameBytes = 0;
  UInt32 mExtensionBytes = 0;
};
