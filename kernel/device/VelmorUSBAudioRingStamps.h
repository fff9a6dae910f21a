#pragma once
// The time stamps of the input ring's wraps, shared by both front-ends'
// engines: the USB frame clock's time of the wrap, checked against the
// nominal interval, smoothed, and handed to the engine's writer, or parked
// under the recursive time-stamp lock while it lies in the future. The
// engine's flag word carries the parked bit and the one-shot bit.

#include <IOKit/IOLocks.h>

#include "FirFilter.h"

class VelmorUSBAudioRingStamps {
 public:
  // Where the stamps come from and go.
  class Writer {
   public:
    virtual UInt64 calcTimeStamp(UInt64 frame, UInt32 position, UInt32 units) = 0;
    // False when the stamp could not be written now.
    virtual bool writeTimeStamp(bool wrapped, UInt64 hostTime) = 0;

   protected:
    ~Writer() = default;
  };

  // The time-stamp lock; false when it cannot be had.
  bool init();
  void free();
  // At every start: no stamp yet, none parked, the nominal interval.
  void clear(volatile UInt32* flags);
  // From the input stream's completion when its ring wraps; nothing while
  // a one-shot runs.
  void takeTimeStamp(Writer* writer, volatile UInt32* flags, bool wrapped, UInt64 frame,
                     UInt32 position, UInt32 units);
  // From every input completion: a parked stamp whose time has come.
  void checkAndTakeDelayedTimeStamp(Writer* writer, volatile UInt32* flags);
  // One stamp waits at a time; a later one is dropped.
  void setDelayedTimeStamp(volatile UInt32* flags, bool wrapped, UInt64 hostTime);
  // Once the input started the outputs: nanoseconds per sample over the
  // last frames, and the ring's interval from it.
  void calcurateAndUpdateReferenceSampleInterval(Writer* writer, UInt64 lastInputFrame,
                                                 UInt64 inputSamples, UInt64 frames,
                                                 UInt32 ringFrames);
  UInt64 getReferenceRingInterval() const { return referenceRingInterval_; }
  UInt64 getNanosPerSample() const { return nanosPerSample_; }

 private:
  UInt64 lastRawStamp_ = 0;
  bool parkedWrapped_ = false;
  UInt64 parkedStamp_ = 0;
  IORecursiveLock* lock_ = nullptr;
  FirFilter ringIntervalFilter_;
  UInt64 nanosPerSample_ = 0;
  UInt64 referenceRingInterval_ = 400'000'000;
};
