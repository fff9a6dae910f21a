#pragma once
// The area behind an output ring that repeats the ring's first bytes, so a
// transfer list that starts near the ring's end reads on past it. The size
// in use follows the lists that run past the end; what the audio family
// writes or erases within it is repeated there.

#include <libkern/OSTypes.h>

class VelmorUSBAudioOutputExtension {
 public:
  // capacity: the bytes allocated behind the ring; both sizes start at 0.
  void reset(UInt32 capacity);
  // After a list was submitted: a list past the ring's end sets the size in
  // use (never beyond the capacity); a size other than the one last copied
  // copies that many bytes of the ring's start behind its end.
  void listSubmitted(UInt8* ring, UInt32 ringSize, UInt32 listStart, UInt32 listBytes);
  // The bytes just written at offset that lie within the size in use are
  // written again behind the ring's end; erase zeroes them there.
  void mirror(UInt8* ring, UInt32 ringSize, UInt32 offset, UInt32 bytes) const;
  void erase(UInt8* ring, UInt32 ringSize, UInt32 offset, UInt32 bytes) const;

  UInt32 getSizeInUse() const { return __atomic_load_n(&sizeInUse_, __ATOMIC_ACQUIRE); }
  UInt32 getSizeLastCopied() const { return sizeLastCopied_; }

 private:
  // The part of [offset, offset + bytes) that lies within the size in use.
  UInt32 mirroredBytes(UInt32 offset, UInt32 bytes) const;

  UInt32 capacity_ = 0;
  // Written by the output completion, read by the audio family's threads.
  UInt32 sizeInUse_ = 0;
  UInt32 sizeLastCopied_ = 0;
};
