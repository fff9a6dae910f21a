// The simulated isochronous endpoints and bus scheduler, reached through the
// host stand-in's pipes as a driver reaches them.
#include <IOKit/IOBufferMemoryDescriptor.h>
#include <IOKit/IOSubMemoryDescriptor.h>
#include <IOKit/usb/IOUSBHostDevice.h>
#include <IOKit/usb/IOUSBHostInterface.h>
#include <PlatformClock/PlatformClock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "ChildInterface.h"
#include "sim/AudioDeviceSets.h"
#include "sim/UsbBus.h"

namespace clk = platform::clock;

namespace {

constexpr uint16_t kVendor = 0x1234;
// Bit 7 of an endpoint address gives the direction: 0x82 is endpoint 2 towards the host, 0x01 is
// endpoint 1 away from it.
constexpr uint8_t kAudioIn = 0x82;
constexpr uint8_t kAudioOut = 0x01;

// A finished list as its callback saw it, with the thread it ran on and the virtual time.
struct ListEnd {
  IOReturn status;
  std::vector<IOUSBHostIsochronousFrame> records;
  std::thread::id thread;
  uint64_t time;
};

// What completes on a pipe, with the records as they came back.
struct Completions {
  // The count must equal the one passed to io(), since the callback gets no length and copies this
  // many records. The completion points back at this object, which therefore has to outlive its
  // lists.
  explicit Completions(uint32_t count) : count(count) {}

  std::mutex mutex;
  std::vector<ListEnd> ends;
  const uint32_t count;
  // Hands each list's end to this.
  IOUSBHostIsochronousCompletion completion{this, action, nullptr};

  static void action(void* owner, void*, IOReturn status, IOUSBHostIsochronousFrame* records) {
    auto* self = static_cast<Completions*>(owner);
    // Callbacks run on threads other than the test's, so the list of ends is shared under the
    // lock.
    std::lock_guard<std::mutex> lock(self->mutex);
    self->ends.push_back({status,
                          std::vector<IOUSBHostIsochronousFrame>(records, records + self->count),
                          std::this_thread::get_id(), clk::nowNanos()});
  }
  // Moves the ends out, so the next call returns only what has completed since.
  std::vector<ListEnd> take() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::move(ends);
  }
};

// Puts one simulated audio device on a bus in virtual time and gives the tests its streaming
// interfaces. Time moves only when a test advances it, so a list scheduled ahead stays queued
// until then.
class IsochronousFixture : public testing::Test {
 protected:
  void SetUp() override {
    // Switched before the bus and its clock are made, so they start out on virtual time.
    clk::useVirtualClock();
    bus = std::make_unique<sim::UsbBus>();
    // Lets the test thread read frame numbers without waiting for time that it has to advance
    // itself.
    bus->frameClock().setReadDelayNanos(0);
    simulated = std::make_shared<sim::SimulatedUsbDevice>(
        sim::audioClass2Device(sim::AudioClass2Variant::Standard, kVendor));
    // At 48,000 Hz each of the 8,000 transactions a second carries 6 sample frames, which the byte
    // counts in the tests rest on.
    simulated->responder().setClock(0x29, 48000, {{44100, 192000, 0}});
    device = bus->plug(simulated);
    ASSERT_EQ(device->setConfiguration(2), kIOReturnSuccess);
    client = new IOService;
    client->init();
  }
  void TearDown() override {
    // Interfaces are closed while the device is still plugged in, and the client that opened them
    // is released last.
    for (IOUSBHostInterface* interface : opened) interface->close(client);
    if (device) bus->unplug(device);
    client->release();
  }

  // Opens an interface on first use and notes it for TearDown(); later calls only change its
  // alternate setting. Returns null when the device has no interface with that number.
  IOUSBHostInterface* streaming(uint8_t number, uint8_t alternate) {
    IOUSBHostInterface* found = childInterface(device, number);
    if (!found) return nullptr;
    if (!found->isOpen()) {
      EXPECT_TRUE(found->open(client));
      opened.push_back(found);
    }
    EXPECT_EQ(found->selectAlternateSetting(alternate), kIOReturnSuccess);
    return found;
  }

  // Lets the bus run that long and delivers the completions that came due.
  void runFor(uint64_t nanos) {
    clk::advance(nanos);
    // Draining after the advance makes sure that take() sees the completions that fell due.
    platform::usb::HostController::drainCompletions();
  }

  std::vector<IOUSBHostIsochronousFrame> records(uint32_t count, uint32_t request) {
    // The status starts out as a value other than success, so a record that was left untouched
    // can't pass for a good one.
    return std::vector<IOUSBHostIsochronousFrame>(
        count, {static_cast<IOReturn>(0xFFFFFFFF), request, 0, 0, 0});
  }

  std::unique_ptr<sim::UsbBus> bus;
  std::shared_ptr<sim::SimulatedUsbDevice> simulated;
  IOUSBHostDevice* device = nullptr;
  IOService* client = nullptr;
  std::vector<IOUSBHostInterface*> opened;
};

uint32_t sampleAt(const uint8_t* bytes) {
  uint32_t value = 0;
  // Copies instead of casting, so the bytes may lie at any alignment.
  std::memcpy(&value, bytes, 4);
  return value;
}

TEST_F(IsochronousFixture, InListsCarryTheDevicePatternAtItsRateAndEndAfterTheirLastFrame) {
  IOUSBHostPipe* pipe = streaming(2, 1)->copyPipe(kAudioIn);
  ASSERT_NE(pipe, nullptr);
  constexpr uint32_t kRecords = 16;  // two frames of eight transactions
  // Room for 7 sample frames of 32 bytes, one more than a transaction brings at this rate.
  constexpr uint32_t kSlot = 224;
  IOBufferMemoryDescriptor* buffer =
      IOBufferMemoryDescriptor::withCapacity(2 * kRecords * kSlot, kIODirectionIn);
  IOSubMemoryDescriptor* halves[2] = {
      IOSubMemoryDescriptor::withSubRange(buffer, 0, kRecords * kSlot, kIODirectionIn),
      IOSubMemoryDescriptor::withSubRange(buffer, kRecords * kSlot, kRecords * kSlot,
                                          kIODirectionIn)};
  Completions done(kRecords);
  std::vector<IOUSBHostIsochronousFrame> lists[2] = {records(kRecords, kSlot),
                                                     records(kRecords, kSlot)};
  // The current frame counts as past and would be refused, so the first list starts two frames
  // ahead.
  const uint64_t first = bus->frameClock().frameNumber() + 2;
  for (int i = 0; i < 2; ++i) {
    // Each list spans two frames, so the second starts at first + 2, exactly where the first one
    // ends.
    ASSERT_EQ(pipe->io(halves[i], lists[i].data(), kRecords, first + 2 * i, &done.completion),
              kIOReturnSuccess);
  }
  const uint64_t lastFrameEnds = bus->frameClock().timeOf(first + 2);
  // The first list covers frames first and first + 1. Stopping one nanosecond before first + 2
  // shows that it doesn't end early.
  clk::advance(lastFrameEnds - clk::nowNanos() - 1);
  EXPECT_TRUE(done.take().empty()) << "a list ends only after its last frame";
  // The second list ends two frames after the first, so three milliseconds complete both.
  runFor(3'000'000);
  const std::vector<ListEnd> ends = done.take();
  ASSERT_EQ(ends.size(), 2u);
  std::vector<uint32_t> samples;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(ends[i].status, kIOReturnSuccess);
    EXPECT_NE(ends[i].thread, std::this_thread::get_id());
    for (uint32_t k = 0; k < kRecords; ++k) {
      const IOUSBHostIsochronousFrame& record = ends[i].records[k];
      EXPECT_EQ(record.status, kIOReturnSuccess);
      EXPECT_EQ(record.completeCount, 6u * 8 * 4) << "48 000 Hz: 6 sample frames of 8 x 4 bytes";
      // Each record's data starts at its own 224-byte slot, although only 192 bytes of it are
      // filled.
      const uint8_t* slot =
          static_cast<uint8_t*>(buffer->getBytesNoCopy()) + (i * kRecords + k) * kSlot;
      for (uint32_t at = 0; at < record.completeCount; at += 4)
        samples.push_back(sampleAt(slot + at));
    }
  }
  // Channel c of sample frame n is n * 64 + c: continuous across both lists.
  for (size_t j = 1; j < samples.size(); ++j) {
    // Sample 8 opens the next sample frame and lies 64 above sample 0; sample 9 is one above
    // sample 8. A gap between the lists would break this chain.
    const uint32_t expected = (j % 8 == 0) ? samples[j - 8] + 64 : samples[j - 1] + 1;
    ASSERT_EQ(samples[j], expected) << j;
  }
  // Sample frame 1, channel 2: 1 * 64 + 2 = 66.
  EXPECT_EQ(sim::IsochronousEndpoints::patternSample(1, 2), 66u);
  for (auto* half : halves) half->release();
  buffer->release();
  pipe->release();
}

TEST_F(IsochronousFixture, ListsInThePastOrTooFarAheadAreRefused) {
  IOUSBHostPipe* pipe = streaming(2, 1)->copyPipe(kAudioIn);
  ASSERT_NE(pipe, nullptr);
  IOBufferMemoryDescriptor* buffer =
      IOBufferMemoryDescriptor::withCapacity(8 * 224, kIODirectionIn);
  Completions done(8);
  std::vector<IOUSBHostIsochronousFrame> list = records(8, 224);
  const uint64_t now = bus->frameClock().frameNumber();
  // The frame that is already running is too late as well, not just those before it.
  EXPECT_EQ(pipe->io(buffer, list.data(), 8, now, &done.completion), kIOReturnIsoTooOld);
  EXPECT_EQ(pipe->io(buffer, list.data(), 8, now - 5, &done.completion), kIOReturnIsoTooOld);
  // The limit is 1000 frames ahead: 1001 is refused, and 1000 is accepted on the next line.
  EXPECT_EQ(pipe->io(buffer, list.data(), 8, now + 1001, &done.completion), kIOReturnIsoTooNew);
  EXPECT_EQ(pipe->io(buffer, list.data(), 8, now + 1000, &done.completion), kIOReturnSuccess);
  // This record alone asks for 1800 bytes, while the whole buffer has 8 * 224 = 1792.
  list[3].requestCount = 225 * 8;
  EXPECT_EQ(pipe->io(buffer, list.data(), 8, now + 10, &done.completion), kIOReturnBadArgument)
      << "more bytes than the buffer holds";
  // Refused calls leave nothing queued; the one list is that at now + 1000.
  EXPECT_EQ(simulated->isochronous().scheduledLists(kAudioIn), 1u);
  // The completion arrives before abort() returns, so it can be taken without moving time.
  pipe->abort();
  const std::vector<ListEnd> ends = done.take();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].status, kIOReturnAborted);
  EXPECT_EQ(ends[0].records[0].status, kIOReturnAborted);
  buffer->release();
  pipe->release();
}

TEST_F(IsochronousFixture, AnotherAlternateSettingEndsThePipesOfTheOldOne) {
  IOUSBHostInterface* output = streaming(1, 1);
  IOUSBHostPipe* old = output->copyPipe(kAudioOut);
  ASSERT_NE(old, nullptr);
  IOBufferMemoryDescriptor* buffer =
      IOBufferMemoryDescriptor::withCapacity(8 * 224, kIODirectionOut);
  Completions oldDone(8);
  Completions newDone(8);
  std::vector<IOUSBHostIsochronousFrame> oldList = records(8, 24);
  std::vector<IOUSBHostIsochronousFrame> newList = records(8, 24);
  const uint64_t frame = bus->frameClock().frameNumber();
  // Time stands still in this test, so the list is still waiting when the setting changes.
  ASSERT_EQ(old->io(buffer, oldList.data(), 8, frame + 20, &oldDone.completion), kIOReturnSuccess);
  ASSERT_EQ(output->selectAlternateSetting(2), kIOReturnSuccess);
  EXPECT_EQ(oldDone.take().size(), 1u) << "the old setting's list is aborted";
  // The reference from copyPipe() keeps the old pipe object alive, but it takes no more transfers.
  EXPECT_EQ(old->io(buffer, oldList.data(), 8, frame + 30, &oldDone.completion), kIOReturnNoDevice);
  // The new setting has a pipe of its own for the same endpoint address.
  IOUSBHostPipe* current = output->copyPipe(kAudioOut);
  ASSERT_NE(current, nullptr);
  ASSERT_EQ(current->io(buffer, newList.data(), 8, frame + 30, &newDone.completion),
            kIOReturnSuccess);
  // Both pipes stand for endpoint 0x01, so an abort that went by the address alone would take the
  // new list with it.
  old->abort();
  EXPECT_EQ(simulated->isochronous().scheduledLists(kAudioOut), 1u)
      << "aborting the old pipe leaves the new pipe's list";
  current->abort();
  EXPECT_EQ(newDone.take().size(), 1u);
  current->release();
  old->release();
  buffer->release();
}

TEST_F(IsochronousFixture, InputAndOutputCompleteOnContextsOfTheirOwn) {
  IOUSBHostPipe* in = streaming(2, 1)->copyPipe(kAudioIn);
  IOUSBHostPipe* out = streaming(1, 1)->copyPipe(kAudioOut);
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  // One buffer can serve both directions, as this test looks at the threads and not at the data.
  IOBufferMemoryDescriptor* buffer =
      IOBufferMemoryDescriptor::withCapacity(8 * 224, kIODirectionInOut);
  Completions inDone(8);
  Completions outDone(8);
  std::vector<IOUSBHostIsochronousFrame> inList = records(8, 224);
  std::vector<IOUSBHostIsochronousFrame> outList = records(8, 192);
  const uint64_t frame = bus->frameClock().frameNumber() + 2;
  ASSERT_EQ(in->io(buffer, inList.data(), 8, frame, &inDone.completion), kIOReturnSuccess);
  ASSERT_EQ(out->io(buffer, outList.data(), 8, frame, &outDone.completion), kIOReturnSuccess);
  // The lists start two frames ahead and last one frame, so five milliseconds finish both.
  runFor(5'000'000);
  const std::vector<ListEnd> ins = inDone.take();
  const std::vector<ListEnd> outs = outDone.take();
  ASSERT_EQ(ins.size(), 1u);
  ASSERT_EQ(outs.size(), 1u);
  EXPECT_NE(ins[0].thread, outs[0].thread);
  in->release();
  out->release();
  buffer->release();
}

TEST_F(IsochronousFixture, OutRecordsAreCapturedAndCheckedAgainstTheCapacity) {
  IOUSBHostPipe* pipe = streaming(1, 1)->copyPipe(kAudioOut);
  ASSERT_NE(pipe, nullptr);
  // Holds 1856 bytes where the records ask for 7 * 192 + 232 = 1576, so the large record fails for
  // its packet size and not for want of buffer.
  IOBufferMemoryDescriptor* buffer =
      IOBufferMemoryDescriptor::withCapacity(8 * 232, kIODirectionOut);
  auto* bytes = static_cast<uint8_t*>(buffer->getBytesNoCopy());
  // Multiples of 7 run through all 256 byte values before they repeat, so data taken from a place
  // 232 bytes off would show.
  for (uint32_t i = 0; i < 8 * 232; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  Completions done(8);
  std::vector<IOUSBHostIsochronousFrame> list = records(8, 192);
  list[5].requestCount = 232;  // beyond wMaxPacketSize 224
  ASSERT_EQ(pipe->io(buffer, list.data(), 8, bus->frameClock().frameNumber() + 2, &done.completion),
            kIOReturnSuccess);
  runFor(5'000'000);
  const std::vector<ListEnd> ends = done.take();
  ASSERT_EQ(ends.size(), 1u);
  // Only the oversized record fails; those around it are still sent.
  EXPECT_EQ(ends[0].records[5].status, kIOReturnBadArgument);
  EXPECT_EQ(ends[0].records[4].completeCount, 192u);
  EXPECT_EQ(simulated->isochronous().capacityViolations(), 1u);
  const sim::Bytes captured = simulated->isochronous().captured(kAudioOut);
  // Seven records of 192 bytes are captured, and nothing of the refused one.
  ASSERT_EQ(captured.size(), 7u * 192);
  EXPECT_EQ(std::vector<uint8_t>(captured.begin(), captured.begin() + 5 * 192),
            std::vector<uint8_t>(bytes, bytes + 5 * 192));
  // Records lie back to back by their requested sizes. The refused one still takes up its 232
  // bytes, so record 6 is read from 5 * 192 + 232 = 1192.
  EXPECT_EQ(std::vector<uint8_t>(captured.begin() + 5 * 192, captured.end()),
            std::vector<uint8_t>(bytes + 5 * 192 + 232, bytes + 7 * 192 + 232));
  pipe->release();
  buffer->release();
}

TEST_F(IsochronousFixture, ScriptedStatusesShortPacketsAndTheEnvelope) {
  IOUSBHostPipe* pipe = streaming(2, 1)->copyPipe(kAudioIn);
  ASSERT_NE(pipe, nullptr);
  IOBufferMemoryDescriptor* buffer =
      IOBufferMemoryDescriptor::withCapacity(8 * 224, kIODirectionIn);
  Completions done(8);
  simulated->isochronous().setEnvelope(true);
  // The entries apply in order to the first records, so records 0 and 1 are scripted and record 2
  // is an ordinary one. The second entry sets a status without a byte count.
  simulated->isochronous().scriptRecords(
      kAudioIn, {{kIOReturnUnderrun, 0}, {kUSBHostReturnPipeStalled, std::nullopt}});
  // A list's status is scripted apart from those of its records, and this one stands even though
  // record 2 succeeds.
  simulated->isochronous().scriptListStatuses(kAudioIn, {kIOReturnOverrun});
  std::vector<IOUSBHostIsochronousFrame> list = records(8, 224);
  ASSERT_EQ(pipe->io(buffer, list.data(), 8, bus->frameClock().frameNumber() + 2, &done.completion),
            kIOReturnSuccess);
  runFor(5'000'000);
  const std::vector<ListEnd> ends = done.take();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].status, kIOReturnOverrun);
  EXPECT_EQ(ends[0].records[0].status, kIOReturnUnderrun);
  EXPECT_EQ(ends[0].records[0].completeCount, 0u);
  EXPECT_EQ(ends[0].records[1].status, kUSBHostReturnPipeStalled);
  EXPECT_EQ(ends[0].records[2].status, kIOReturnSuccess);
  // The envelope adds to the 192 data bytes, and 204 still fit the 224-byte slot.
  EXPECT_EQ(ends[0].records[2].completeCount, 192u + 12) << "8 bytes before, 4 after";
  const uint8_t* slot = static_cast<uint8_t*>(buffer->getBytesNoCopy()) + 2 * 224;
  EXPECT_EQ(slot[0], 0xEE);
  // The samples start after the 8 leading bytes, where channel 1 is one above channel 0.
  EXPECT_EQ(sampleAt(slot + 8 + 4) - sampleAt(slot + 8), 1u);
  // Offset 200 is the first byte behind the data.
  EXPECT_EQ(slot[8 + 192], 0xEE);
  pipe->release();
  buffer->release();
}

}  // namespace

// The clocks of the simulator on their own.
namespace {

TEST(DeviceSampleClock, DriftsAgainstTheHostAndGoesOnFromWhereItWasWhenChanged) {
  clk::useVirtualClock();
  sim::DeviceSampleClock clock;
  const uint64_t start = clk::nowNanos();
  EXPECT_EQ(clock.samplesAt(start, 48000), 0u);
  clock.setDriftPPM(100);
  // 480,000 samples and 100 ppm more make 480,048. The time asked about lies ahead; the clock
  // itself moves on the next line.
  EXPECT_EQ(clock.samplesAt(start + 10'000'000'000, 48000), 480048u);
  clk::advance(10'000'000'000);
  clock.setDriftPPM(-100);
  EXPECT_EQ(clock.samplesAt(clk::nowNanos(), 48000), 480048u) << "no jump at the change";
  // The 480,048 samples counted so far stay, and ten seconds at -100 ppm add 480,000 - 48 =
  // 479,952.
  EXPECT_EQ(clock.samplesAt(clk::nowNanos() + 10'000'000'000, 48000), 480048u + 479952u);
}

TEST(FrameClockStart, CountsFromFirstUseAndADriftChangeNeverRewinds) {
  sim::FrameClock clock(100);  // made before the switch to virtual time
  clk::useVirtualClock();
  clock.setReadDelayNanos(0);
  // Counting starts with this first read, so time before the switch doesn't matter.
  EXPECT_EQ(clock.frameNumber(), 100u);
  clk::advance(5'000'000'000);
  EXPECT_EQ(clock.frameNumber(), 5100u);
  clock.setDriftPPM(1000);
  // The new rate holds only from here on; applied to the five seconds already counted, it would
  // give 5105.
  EXPECT_EQ(clock.frameNumber(), 5100u);
  clk::advance(1'000'000'000);
  // One second at 1000 ppm is 1001 frames, and 5100 + 1001 = 6101.
  EXPECT_EQ(clock.frameNumber(), 6101u);
  EXPECT_EQ(clock.frameNumber(), 6101u);
  const uint64_t at = clock.timeOf(6200);
  // Stops one nanosecond short of the edge, so timeOf() and frameNumber() must agree to the
  // nanosecond on where frame 6200 begins.
  clk::advance(at - clk::nowNanos() - 1);
  EXPECT_EQ(clock.frameNumber(), 6199u);
  clk::advance(1);
  EXPECT_EQ(clock.frameNumber(), 6200u);
}

TEST(FrameClockStart, PluggingKeepsAClockGivenToTheDevice) {
  clk::useVirtualClock();
  sim::UsbBus bus;
  auto own = std::make_shared<sim::FrameClock>(7);
  auto given = std::make_shared<sim::SimulatedUsbDevice>(
      sim::audioClass2Device(sim::AudioClass2Variant::Standard, kVendor), own);
  auto plain = std::make_shared<sim::SimulatedUsbDevice>(
      sim::audioClass1Device(sim::AudioClass1Variant::Standard, kVendor));
  IOUSBHostDevice* first = bus.plug(given);
  IOUSBHostDevice* second = bus.plug(plain);
  // Compares addresses, since the question is which clock object is used and not what it reads.
  EXPECT_EQ(&given->frameClock(), own.get());
  // A device made without a clock takes the bus's when plugged in.
  EXPECT_EQ(&plain->frameClock(), &bus.frameClock());
  bus.unplug(second);
  bus.unplug(first);
}

}  // namespace
