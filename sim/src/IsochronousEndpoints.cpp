/*
 * Plays the device and bus side of isochronous transfers in simulated time. queue() files each
 * list under the time its last bus frame ends, and one scheduler thread, started by the first
 * list, sleeps until that time and then runs it. Running a list fills input records with a sample
 * pattern or captures output records, applies scripted faults and completes the transfer. The
 * stream's format comes from the descriptors of the configuration and alternate setting now
 * selected. mutex_ guards the lists, scripts and captures, and is released while a list runs,
 * apart from short sections.
 */
#include "sim/IsochronousEndpoints.h"

#include <PlatformClock/PlatformClock.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sim {

namespace clk = platform::clock;

namespace {

constexpr uint8_t kClassSpecificInterface = 0x24;
constexpr uint8_t kAudioStreamingGeneral = 0x01;
constexpr uint8_t kFormatType = 0x02;
constexpr uint8_t kClockSource = 0x0A;
constexpr uint8_t kAudioClass2Protocol = 0x20;
constexpr uint64_t kFramesAhead = 1000;

}  // namespace

IsochronousEndpoints::IsochronousEndpoints(const UsbDeviceProfile& profile,
                                           const ControlResponder& responder)
    : profile_(profile), responder_(responder), clock_(std::make_shared<FrameClock>()) {}

IsochronousEndpoints::~IsochronousEndpoints() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    stopping_ = true;
    clk::notifyAll(cv_);
    // Waiting on the clock for the scheduler's end takes this thread out of
    // the clock's line, so a scheduler woken behind it can run to its end.
    if (thread_.joinable()) clk::wait(lock, cv_, [&] { return ended_; });
  }
  if (thread_.joinable()) thread_.join();
}

// Lists already queued keep the due time worked out on the earlier clock, while run() asks the new
// one for its record times.
void IsochronousEndpoints::useFrameClock(std::shared_ptr<FrameClock> clock) {
  std::lock_guard<std::mutex> lock(mutex_);
  clock_ = std::move(clock);
}

void IsochronousEndpoints::setEnvelope(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  envelope_ = on;
}

// Faults add to those still waiting. run() uses up one per record, in order, so a script can span
// several lists.
void IsochronousEndpoints::scriptRecords(uint8_t address,
                                         const std::vector<IsochronousRecordFault>& faults) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto& queue = endpoints_[address].recordFaults;
  queue.insert(queue.end(), faults.begin(), faults.end());
}

void IsochronousEndpoints::scriptListStatuses(uint8_t address,
                                              const std::vector<IOReturn>& statuses) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto& queue = endpoints_[address].listStatuses;
  queue.insert(queue.end(), statuses.begin(), statuses.end());
}

Bytes IsochronousEndpoints::captured(uint8_t address) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A lookup with find() adds no entry for an unknown address, as operator[] would, and the result
  // is a copy that later records do not change.
  auto it = endpoints_.find(address);
  return it == endpoints_.end() ? Bytes() : it->second.captured;
}

std::vector<uint32_t> IsochronousEndpoints::capturedRecordSizes(uint8_t address) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = endpoints_.find(address);
  return it == endpoints_.end() ? std::vector<uint32_t>() : it->second.recordSizes;
}

size_t IsochronousEndpoints::capacityViolations() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return capacityViolations_;
}

size_t IsochronousEndpoints::rateViolations() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rateViolations_;
}

size_t IsochronousEndpoints::scheduledLists(uint8_t address) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<size_t>(std::count_if(lists_.begin(), lists_.end(), [&](const auto& entry) {
    return entry.second.address == address;
  }));
}

uint32_t IsochronousEndpoints::capacity(const IOUSBEndpointDescriptor& endpoint,
                                        uint16_t bytesPerInterval, uint8_t speed) {
  // The low 11 bits hold the packet size. At high speed, bits 11 and 12 hold the extra
  // transactions per microframe: 0x1400 is 1024 bytes with 2 extra, so 3072.
  const uint32_t size = endpoint.wMaxPacketSize & 0x7FF;
  if (speed >= 3 && bytesPerInterval) return bytesPerInterval;
  if (speed == 2) return (1 + ((endpoint.wMaxPacketSize >> 11) & 0x3)) * size;
  return size;
}

uint32_t IsochronousEndpoints::transactionsPerFrame(const IOUSBEndpointDescriptor& endpoint,
                                                    uint8_t speed) {
  if (speed < 2) return 1;
  // Intervals count as powers of two in 125 microsecond microframes: 1 gives 8 transactions a
  // frame, 2 gives 4, and 4 gives 1. Values outside 1 to 4 are clamped, so the result is never 0
  // and can be divided by.
  const unsigned interval = std::clamp<unsigned>(endpoint.bInterval, 1, 4);
  return 8u >> (interval - 1);
}

// Gives the time at which the bus has passed that many transactions of the list. With 8 per frame,
// 11 transactions end 1 frame and 3 * 125,000 ns after the first frame begins. The clock pointer
// is copied under the lock, so mutex_ is free while the clock takes its own.
uint64_t IsochronousEndpoints::timeAfter(const platform::usb::IsochronousTransfer& list,
                                         uint32_t transactions) {
  const uint32_t perFrame = transactionsPerFrame(list.endpoint(), profile_.speed);
  std::shared_ptr<FrameClock> clock;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    clock = clock_;
  }
  return clock->timeOf(list.firstFrame() + transactions / perFrame,
                       (transactions % perFrame) * (1'000'000 / perFrame));
}

IOReturn IsochronousEndpoints::queue(uint8_t address,
                                     platform::usb::IsochronousTransfer* transfer) {
  std::shared_ptr<FrameClock> clock;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    clock = clock_;
  }
  // Uses the microframe count because frameNumber() can add the read delay, unsettled values and
  // polling sleeps meant for the driver's own reads.
  const uint64_t current = clock->microframeNumber() / 8;
  // The current frame has already begun, so the earliest frame accepted is the next one; the
  // latest is 1000 frames on.
  if (transfer->firstFrame() <= current) return kIOReturnIsoTooOld;
  if (transfer->firstFrame() - current > kFramesAhead) return kIOReturnIsoTooNew;
  const uint32_t perFrame = transactionsPerFrame(transfer->endpoint(), profile_.speed);
  // Rounded up to whole frames: 12 records at 8 per frame take 2 frames, so the list falls due
  // after 16 transactions.
  const uint32_t frames = (transfer->frameCount() + perFrame - 1) / perFrame;
  const uint64_t due = timeAfter(*transfer, frames * perFrame);
  std::thread::id started;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lists_.emplace(due, Scheduled{address, transfer});
    if (!thread_.joinable()) {
      thread_ = std::thread([this] { loop(); });
      started = thread_.get_id();
    }
    // The new list may be due before the one the scheduler sleeps for, so it must look again.
    clk::notifyAll(cv_);
  }
  // The scheduler waits on the clock before the caller can move it on.
  if (started != std::thread::id() && clk::isVirtual()) clk::waitForThread(started);
  return kIOReturnSuccess;
}

// Removes the waiting lists of an address without completing them and hands them to the caller. A
// null owner matches every owner. A list the scheduler has already picked up is no longer in
// lists_ and is not returned.
std::vector<platform::usb::Transfer*> IsochronousEndpoints::take(uint8_t address,
                                                                 const void* owner) {
  std::vector<platform::usb::Transfer*> taken;
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = lists_.begin(); it != lists_.end();) {
    const Scheduled& list = it->second;
    if (list.address == address && (!owner || list.transfer->owner() == owner)) {
      taken.push_back(list.transfer);
      it = lists_.erase(it);
    } else {
      ++it;
    }
  }
  return taken;
}

void IsochronousEndpoints::loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    const uint64_t due = lists_.empty() ? clk::kNever : lists_.begin()->first;
    // Besides the due time, a stop or a change of the earliest list ends the wait. With no lists
    // it waits on kNever until one arrives.
    clk::waitUntil(lock, cv_, due,
                   [&] { return stopping_ || (!lists_.empty() && lists_.begin()->first != due); });
    if (stopping_) {
      ended_ = true;
      clk::notifyAll(cv_);
      return;
    }
    // The wait can also end because the head was taken or replaced by a later one, so the time is
    // checked again before running.
    if (lists_.empty() || lists_.begin()->first > clk::nowNanos()) continue;
    // Copied and erased before unlocking, since lists_ can change while the list runs. run() locks
    // mutex_ itself and would deadlock if it were still held.
    const Scheduled list = lists_.begin()->second;
    lists_.erase(lists_.begin());
    lock.unlock();
    run(list);
    lock.lock();
  }
}

// Walks the active configuration's descriptors in order. An interface descriptor starts a fresh
// candidate, the class-specific ones after it fill in the format, and the endpoint with the wanted
// address commits it. Without a match the default shape is returned.
IsochronousEndpoints::StreamShape IsochronousEndpoints::shapeOf(uint8_t address) const {
  StreamShape shape;
  const Bytes* configuration = nullptr;
  for (const Bytes& candidate : profile_.configurations) {
    if (candidate.size() > 5 && candidate[5] == responder_.configurationValue()) {
      configuration = &candidate;
    }
  }
  if (!configuration) return shape;
  const Bytes& bytes = *configuration;
  bool current = false;
  bool audioClass2 = false;
  uint8_t clockID = 0;
  StreamShape candidate;
  // A descriptor must be at least 2 bytes long and end inside the configuration. A length of 0
  // would otherwise keep the walk on the same spot forever.
  for (size_t at = 0; at + 2 <= bytes.size() && bytes[at] >= 2 && at + bytes[at] <= bytes.size();
       at += bytes[at]) {
    const uint8_t* d = &bytes[at];
    const uint8_t length = d[0];
    if (d[1] == kIOUSBDescriptorTypeInterface && length >= 9) {
      current = responder_.alternateSetting(d[2]) == d[3];
      audioClass2 = d[7] == kAudioClass2Protocol;
      candidate = StreamShape();
    } else if (d[1] == kClassSpecificInterface && length >= 4) {
      // Checked before the test for the current setting, so a clock source counts whichever
      // interface it stands under; the first one found wins.
      if (d[2] == kClockSource && !clockID) clockID = d[3];
      if (!current) continue;
      // Audio class 2 splits the format over two descriptors, channels here and sample size in the
      // format type; class 1 has both in the format type.
      if (audioClass2 && d[2] == kAudioStreamingGeneral && length >= 11) candidate.channels = d[10];
      if (d[2] == kFormatType && length >= 6) {
        if (audioClass2) {
          candidate.bytesPerSample = d[4];
        } else {
          candidate.channels = d[4];
          candidate.bytesPerSample = d[5];
        }
      }
    } else if (d[1] == kIOUSBDescriptorTypeEndpoint && length >= 7 && current && d[2] == address) {
      shape = candidate;
      shape.rate = audioClass2 ? 0 : responder_.sampleRate();
    }
  }
  if (audioClass2 && shape.channels) shape.rate = responder_.clockRate(clockID);
  return shape;
}

// Runs on the scheduler thread once the whole list is due, so every record is filled in one go,
// with the times it would have had on the bus.
void IsochronousEndpoints::run(const Scheduled& list) {
  platform::usb::IsochronousTransfer& transfer = *list.transfer;
  IOUSBHostIsochronousFrame* records = transfer.frames();
  const uint32_t count = transfer.frameCount();
  const uint32_t room = capacity(transfer.endpoint(), transfer.bytesPerInterval(), profile_.speed);
  const bool input = transfer.endpoint().bEndpointAddress & kIOUSBEndpointDirectionIn;
  const StreamShape shape = shapeOf(list.address);
  const uint32_t frameBytes = shape.channels * shape.bytesPerSample;
  // For 48000 this is 48 at one transaction per frame and 6 at eight.
  const double framesPerTransaction =
      double(shape.rate) / (1000.0 * transactionsPerFrame(transfer.endpoint(), profile_.speed));
  uint8_t* data = transfer.data();
  uint64_t offset = 0;
  std::vector<IsochronousRecordFault> faults(count);
  std::vector<bool> scripted(count, false);
  IOReturn listStatus = kIOReturnSuccess;
  bool envelope;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    envelope = envelope_;
    Endpoint& endpoint = endpoints_[list.address];
    // Scripted entries are taken up front under one lock; those beyond this list's record count
    // stay for the next list.
    for (uint32_t k = 0; k < count && !endpoint.recordFaults.empty(); ++k) {
      faults[k] = endpoint.recordFaults.front();
      scripted[k] = true;
      endpoint.recordFaults.pop_front();
    }
    if (!endpoint.listStatuses.empty()) {
      listStatus = endpoint.listStatuses.front();
      endpoint.listStatuses.pop_front();
    }
  }
  // Record sizes follow from the sample count at each record's end, so fractions carry over: at
  // 44100 with 1 ms records most hold 44 samples and about every tenth holds 45.
  uint64_t start = frameBytes ? sampleClock_.samplesAt(timeAfter(transfer, 0), shape.rate) : 0;
  for (uint32_t k = 0; k < count; ++k) {
    IOUSBHostIsochronousFrame& record = records[k];
    const uint64_t ends = timeAfter(transfer, k + 1);
    const uint32_t request = record.requestCount;
    IOReturn status = kIOReturnSuccess;
    uint32_t carried = 0;
    if (request > room) {
      std::lock_guard<std::mutex> lock(mutex_);
      ++capacityViolations_;
      status = kIOReturnBadArgument;
    } else if (input) {
      const uint64_t end = frameBytes ? sampleClock_.samplesAt(ends, shape.rate) : start;
      const uint32_t wrap = envelope ? kEnvelopeHead + kEnvelopeTail : 0;
      uint64_t frames = end - start;
      // Only whole sample frames are kept: without an envelope, 6 frames of 4 bytes against a
      // request of 18 leave 4 frames, 16 bytes, and an overrun.
      if (frameBytes && (frames * frameBytes + wrap > request)) {
        frames = request > wrap ? (request - wrap) / frameBytes : 0;
        status = kIOReturnOverrun;
      }
      uint8_t* out = data + offset;
      const uint32_t head = envelope ? kEnvelopeHead : 0;
      for (uint64_t n = 0; n < frames; ++n) {
        for (uint32_t c = 0; c < shape.channels; ++c) {
          // The pattern is numbered by absolute sample, so it runs on across records and lists.
          const uint32_t value = patternSample(start + n, c);
          std::memcpy(out + head + (n * shape.channels + c) * shape.bytesPerSample, &value,
                      shape.bytesPerSample);
        }
      }
      if (envelope && frames) {
        std::memset(out, 0xEE, kEnvelopeHead);
        std::memset(out + head + frames * frameBytes, 0xEE, kEnvelopeTail);
      }
      carried = frames ? static_cast<uint32_t>(frames * frameBytes + wrap) : 0;
      start += frames;
      // Samples cut off by an overrun are skipped, not delayed: the next record starts at its own
      // time and the pattern shows a gap.
      start = std::max(start, end);
    } else {
      std::lock_guard<std::mutex> lock(mutex_);
      Endpoint& endpoint = endpoints_[list.address];
      endpoint.captured.insert(endpoint.captured.end(), data + offset, data + offset + request);
      endpoint.recordSizes.push_back(request);
      // One frame of slack allows for rates that do not divide evenly. At 6 per transaction, 5 to
      // 7 pass and 8 is counted.
      if (frameBytes && shape.rate &&
          std::abs(double(request / frameBytes) - framesPerTransaction) > 1.0) {
        ++rateViolations_;
      }
      carried = request;
    }
    // Applied last, so a scripted status replaces the one worked out above; the data already
    // written or captured stays.
    if (scripted[k]) {
      status = faults[k].status;
      // Taken as scripted, even beyond the request: a faulty device or host.
      if (faults[k].bytes) carried = *faults[k].bytes;
    }
    // A driver may look at records of lists in flight from another thread.
    __atomic_store_n(&record.status, status, __ATOMIC_RELAXED);
    __atomic_store_n(&record.completeCount, carried, __ATOMIC_RELAXED);
    record.timeStamp = ends;
    // Advances by the size requested, not carried, so each record keeps its own place in the
    // buffer even when it comes up short.
    offset += request;
  }
  // Must follow the last record write, as it reports the list finished; the transfer is not
  // touched afterwards.
  transfer.complete(listStatus, static_cast<uint32_t>(offset));
}

}  // namespace sim
