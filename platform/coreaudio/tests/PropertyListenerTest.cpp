// Property listeners: who hears which change, adding and removing while
// reports run, and reports from several threads at once. Reports are
// delivered on the notification thread; each check drains it first.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "PublishedDevice.h"

namespace {

// One call of Recorder::listen: the object it named and the selectors it carried, in the order
// delivered. Scopes and elements are not kept, so checks on a Heard cannot tell two addresses with
// the same selector apart.
struct Heard {
  AudioObjectID object;
  std::vector<AudioObjectPropertySelector> selectors;
};

// The address of a Recorder is the client data of its registration, so two Recorders sharing one
// function still count as separate listeners. The vector has no lock: the notification thread
// appends to it, and a test reads it after drainNotifications().
struct Recorder {
  std::vector<Heard> heard;

  // Adds one entry per call, however many addresses the call carries, so heard.size() counts
  // reports and not changed properties. A call with two addresses gives one Heard with two
  // selectors.
  static OSStatus listen(AudioObjectID id, UInt32 count,
                         const AudioObjectPropertyAddress* addresses, void* data) {
    Heard entry{id, {}};
    for (UInt32 i = 0; i < count; ++i) entry.selectors.push_back(addresses[i].mSelector);
    static_cast<Recorder*>(data)->heard.push_back(entry);
    return kAudioHardwareNoError;
  }
};

// The tests here give this property no value on their devices, so what is heard about it comes
// from their own calls to propertiesChanged.
constexpr AudioObjectPropertySelector kRate = 0x72617465;
constexpr AudioObjectPropertyAddress kRateAddress = {kRate, kAudioObjectPropertyScopeGlobal, 0};

TEST(PropertyListener, SystemObjectHearsPublishAndUnpublish) {
  Recorder recorder;
  ASSERT_EQ(AudioObjectAddPropertyListener(kAudioObjectSystemObject, &kDevicesAddress,
                                           Recorder::listen, &recorder),
            kAudioHardwareNoError);
  { PublishedDevice device; }
  drainNotifications();
  // The braces above publish a device and unpublish it in one statement. That makes two changes of
  // the device list, and both must arrive as separate calls although nothing was drained between
  // them.
  ASSERT_EQ(recorder.heard.size(), 2u);
  for (const Heard& heard : recorder.heard) {
    EXPECT_EQ(heard.object, AudioObjectID(kAudioObjectSystemObject));
    EXPECT_EQ(heard.selectors,
              std::vector<AudioObjectPropertySelector>{kAudioHardwarePropertyDevices});
  }
  EXPECT_EQ(AudioObjectRemovePropertyListener(kAudioObjectSystemObject, &kDevicesAddress,
                                              Recorder::listen, &recorder),
            kAudioHardwareNoError);
  { PublishedDevice device; }
  drainNotifications();
  // The second publish and unpublish would have raised the count to 4 if the listener were still
  // registered.
  EXPECT_EQ(recorder.heard.size(), 2u);
}

TEST(PropertyListener, OnlyMatchingAddressesAreHeard) {
  PublishedDevice device(CFSTR("Quenhardt TK4X"));
  PublishedDevice other;
  Recorder byName, byWildcard, onOther;
  // Matches by wildcard in all three fields. It is registered on both devices to show that the
  // wildcard covers addresses, not objects: onOther must stay empty when device changes.
  const AudioObjectPropertyAddress anything = {kAudioObjectPropertySelectorWildcard,
                                               kAudioObjectPropertyScopeWildcard,
                                               kAudioObjectPropertyElementWildcard};
  AudioObjectAddPropertyListener(device.id(), &kNameAddress, Recorder::listen, &byName);
  AudioObjectAddPropertyListener(device.id(), &anything, Recorder::listen, &byWildcard);
  AudioObjectAddPropertyListener(other.id(), &anything, Recorder::listen, &onOther);

  // One report with two addresses, then one with the rate alone. byName gets a call for the first,
  // cut down to the name, and none for the second. byWildcard gets both, the first with its two
  // selectors in the order given here.
  const AudioObjectPropertyAddress changed[] = {kRateAddress, kNameAddress};
  PublishedDevice::registry().propertiesChanged(device.id(), changed);
  PublishedDevice::registry().propertiesChanged(device.id(), std::span(&kRateAddress, 1));
  drainNotifications();

  ASSERT_EQ(byName.heard.size(), 1u);
  EXPECT_EQ(byName.heard[0].selectors,
            std::vector<AudioObjectPropertySelector>{kAudioObjectPropertyName});
  ASSERT_EQ(byWildcard.heard.size(), 2u);
  EXPECT_EQ(byWildcard.heard[0].selectors,
            (std::vector<AudioObjectPropertySelector>{kRate, kAudioObjectPropertyName}));
  EXPECT_TRUE(onOther.heard.empty());
}

TEST(PropertyListener, AddingTwiceKeepsOneAndRemovalIsChecked) {
  PublishedDevice device;
  Recorder recorder;
  EXPECT_EQ(AudioObjectAddPropertyListener(device.id(), &kRateAddress, Recorder::listen, &recorder),
            kAudioHardwareNoError);
  // The same address, function and data again: the call succeeds but registers nothing more, so
  // the single report below is heard once. For the same reason one removal is enough, and a second
  // finds nothing to remove.
  EXPECT_EQ(AudioObjectAddPropertyListener(device.id(), &kRateAddress, Recorder::listen, &recorder),
            kAudioHardwareNoError);
  PublishedDevice::registry().propertiesChanged(device.id(), std::span(&kRateAddress, 1));
  drainNotifications();
  EXPECT_EQ(recorder.heard.size(), 1u);

  EXPECT_EQ(
      AudioObjectRemovePropertyListener(device.id(), &kRateAddress, Recorder::listen, &recorder),
      kAudioHardwareNoError);
  EXPECT_EQ(
      AudioObjectRemovePropertyListener(device.id(), &kRateAddress, Recorder::listen, &recorder),
      kAudioHardwareUnknownPropertyError);
  // Relies on no device being published under an ID 1000 higher.
  EXPECT_EQ(AudioObjectAddPropertyListener(device.id() + 1000, &kRateAddress, Recorder::listen,
                                           &recorder),
            kAudioHardwareBadObjectError);
  EXPECT_EQ(AudioObjectAddPropertyListener(device.id(), nullptr, Recorder::listen, &recorder),
            kAudioHardwareIllegalOperationError);
  EXPECT_EQ(AudioObjectAddPropertyListener(device.id(), &kRateAddress, nullptr, &recorder),
            kAudioHardwareIllegalOperationError);
}

// The first listener of a report removes the second, which then is not called.
struct Remover {
  AudioObjectID device;
  Recorder* victim;
  int calls = 0;

  static OSStatus listen(AudioObjectID, UInt32, const AudioObjectPropertyAddress*, void* data) {
    auto* self = static_cast<Remover*>(data);
    ++self->calls;
    // Runs inside the delivery of a report, so the registry has to tolerate its listeners changing
    // during the call. The victim is named by the same function and data it was added with, which
    // is what identifies a registration.
    AudioObjectRemovePropertyListener(self->device, &kRateAddress, Recorder::listen, self->victim);
    // Taking itself off as well keeps calls at 1 when the second report comes.
    AudioObjectRemovePropertyListener(self->device, &kRateAddress, Remover::listen, self);
    return kAudioHardwareNoError;
  }
};

TEST(PropertyListener, ListenersMayRemoveListenersWhileCalled) {
  PublishedDevice device;
  Recorder victim;
  Remover remover{device.id(), &victim};
  // The order of these two adds matters: the remover has to be called before the victim, or the
  // victim would hear the first report before it is removed.
  AudioObjectAddPropertyListener(device.id(), &kRateAddress, Remover::listen, &remover);
  AudioObjectAddPropertyListener(device.id(), &kRateAddress, Recorder::listen, &victim);
  PublishedDevice::registry().propertiesChanged(device.id(), std::span(&kRateAddress, 1));
  PublishedDevice::registry().propertiesChanged(device.id(), std::span(&kRateAddress, 1));
  drainNotifications();
  EXPECT_EQ(remover.calls, 1);
  EXPECT_TRUE(victim.heard.empty());
}

TEST(PropertyListener, UnpublishDropsTheDevicesListeners) {
  Recorder recorder;
  // Kept outside the block because the device is gone when the report is made. The recorder also
  // outlives the block, so a listener wrongly kept would still have a valid place to write.
  AudioObjectID id;
  {
    PublishedDevice device;
    id = device.id();
    AudioObjectAddPropertyListener(id, &kRateAddress, Recorder::listen, &recorder);
  }
  PublishedDevice::registry().propertiesChanged(id, std::span(&kRateAddress, 1));
  drainNotifications();
  EXPECT_TRUE(recorder.heard.empty());
}

// Counts calls for a listener registered with null client data. It is atomic because the
// notification thread adds to it, and the test that uses it sets it to 0 before registering.
std::atomic<int> gCalls{0};

OSStatus countCall(AudioObjectID, UInt32, const AudioObjectPropertyAddress*, void*) {
  gCalls.fetch_add(1);
  return kAudioHardwareNoError;
}

TEST(PropertyListener, ThreadsPublishReadAndReportAtOnce) {
  gCalls = 0;
  PublishedDevice shared(CFSTR("Quenhardt TK6X"));
  AudioObjectAddPropertyListener(shared.id(), &kRateAddress, countCall, nullptr);
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  std::atomic<int> failedReads{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        // Publishes and, at the end of the round, unpublishes a device, so the registry's set of
        // devices keeps changing while other threads read from and report on the shared one.
        PublishedDevice own(CFSTR("Quenhardt LM2"));
        CFStringRef name = nullptr;
        UInt32 size = sizeof name;
        if (AudioObjectGetPropertyData(shared.id(), &kNameAddress, 0, nullptr, &size, &name) !=
            kAudioHardwareNoError) {
          failedReads.fetch_add(1);
        } else {
          // The read hands over a reference that the caller must release. After a failed read name
          // may still be null, which CFRelease does not accept, hence the two branches.
          CFRelease(name);
        }
        PublishedDevice::registry().propertiesChanged(shared.id(), std::span(&kRateAddress, 1));
      }
    });
  }
  // Join comes before the drain: a thread still running could make a report after the drain
  // returned. With all reports made, 4 threads of 200 rounds must give exactly 800 calls, none
  // lost or merged.
  for (std::thread& thread : threads) thread.join();
  drainNotifications();
  EXPECT_EQ(failedReads.load(), 0);
  EXPECT_EQ(gCalls.load(), kThreads * kRounds);
  AudioObjectRemovePropertyListener(shared.id(), &kRateAddress, countCall, nullptr);
}

}  // namespace
