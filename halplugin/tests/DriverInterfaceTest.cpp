// The driver interface as the audio server calls it: the factory, the
// COM-style entries, and the entry pattern, one table of every forwarding
// entry against every way it can fail.
#include <CoreAudio/AudioServerPlugIn.h>
#include <PlatformCF/CFOwned.h>
#include <PlatformClock/RunAdvancing.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "TestObjects.h"
#include "VQUSBAudioDriverInterface.h"
#include "VQUSBAudioObjectMap.h"
#include "VQUSBAudioPlugIn.h"

using namespace halplugin_test;

namespace {

// COM's answer for an interface that is not supported. The cast is needed because the value is too
// large for a positive OSStatus.
constexpr OSStatus kNoInterface = OSStatus(0x80000004);
// Differs from every status that Expected() names otherwise, so seeing it proves that the thrown
// status came through unchanged.
constexpr OSStatus kOwnStatus = 0x6F776E21;  // 'own!'

// The first creation makes the plug-in object, whose start waits on the
// clock.
AudioServerPlugInDriverRef CreateDriver() {
  return platform::clock::runAdvancing([] {
    return static_cast<AudioServerPlugInDriverRef>(
        VQUSBAudio_Create(kCFAllocatorDefault, kAudioServerPlugInTypeUUID));
  });
}

// The ways a call can go wrong. Not all of them make sense for every entry; Expected() decides
// which do, and the table test skips the rest.
enum class Failure {
  None,
  ForeignDriver,
  NullAddress,
  NullOutput,
  UnknownObject,
  ZeroObject,
  UnknownProperty,
  NotSettable,
  NullQualifier,
  ThrowsStatus,
  ThrowsOther
};

// One call of an entry, set up for one failure.
struct Call {
  AudioServerPlugInDriverRef driver;
  AudioObjectID object;
  const AudioObjectPropertyAddress* address;
  bool nullOutputs;
  bool nullQualifier;
};

// The flags say which failures apply to an entry. Table rows give them by position, in the order
// declared here: "true, true, false, true" is an entry with outputs, for a property, not a setter,
// with a qualifier.
struct Entry {
  const char* name;
  std::function<OSStatus(const Call&)> call;
  // Stands for any pointer the entry insists on. For the Begin, Do and End operations this is the
  // cycle info, which the caller passes in.
  bool hasOutputs;
  bool isProperty;
  bool isSet;
  bool hasQualifier;
};

// Valid targets for calls that should get past the pointer checks. The values written here are not
// looked at; the table is about status only.
UInt32 gOut = 0;
Boolean gFlag = false;
Float64 gSampleTime = 0;
UInt64 gHostTime = 0;
UInt64 gSeed = 0;
AudioServerPlugInIOCycleInfo gCycle{};
UInt32 gQualifier = 0;

// The table itself, reached through our own reference: a call may pass a
// foreign reference as its argument, which the entry must not read through.
AudioServerPlugInDriverInterface* Table() {
  return *CreateDriver();
}

// Only the pointer becomes null while callers still announce 4 bytes. This contradiction between
// size and pointer is the failure being tested.
const void* Qualifier(const Call& c) {
  return c.nullQualifier ? nullptr : &gQualifier;
}

// Built once, on first use. The lambdas capture nothing and take all that varies from the Call, so
// one table serves every failure.
const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = {
      {"IsPropertySettable",
       [](const Call& c) {
         return Table()->IsPropertySettable(c.driver, c.object, 0, c.address,
                                            c.nullOutputs ? nullptr : &gFlag);
       },
       true, true, false, false},
      {"GetPropertyDataSize",
       [](const Call& c) {
         return Table()->GetPropertyDataSize(c.driver, c.object, 0, c.address, 4, Qualifier(c),
                                             c.nullOutputs ? nullptr : &gOut);
       },
       true, true, false, true},
      {"GetPropertyData",
       [](const Call& c) {
         UInt32 data = 0;
         // Of the two outputs only the size pointer is made null; the data buffer is always valid,
         // so the refusal can only come from the size.
         return Table()->GetPropertyData(c.driver, c.object, 0, c.address, 4, Qualifier(c),
                                         sizeof data, c.nullOutputs ? nullptr : &gOut, &data);
       },
       true, true, false, true},
      {"SetPropertyData",
       [](const Call& c) {
         UInt32 data = 5;
         return Table()->SetPropertyData(c.driver, c.object, 0, c.address, 4, Qualifier(c),
                                         sizeof data, &data);
       },
       false, true, true, true},
      {"StartIO", [](const Call& c) { return Table()->StartIO(c.driver, c.object, 0); }, false,
       false, false, false},
      {"StopIO", [](const Call& c) { return Table()->StopIO(c.driver, c.object, 0); }, false, false,
       false, false},
      {"GetZeroTimeStamp",
       [](const Call& c) {
         // One null pointer out of three is enough to have the call refused; the other two stay
         // valid.
         return Table()->GetZeroTimeStamp(
             c.driver, c.object, 0, c.nullOutputs ? nullptr : &gSampleTime, &gHostTime, &gSeed);
       },
       true, false, false, false},
      {"WillDoIOOperation",
       [](const Call& c) {
         Boolean inPlace = false;
         return Table()->WillDoIOOperation(c.driver, c.object, 0,
                                           kAudioServerPlugInIOOperationReadInput,
                                           c.nullOutputs ? nullptr : &gFlag, &inPlace);
       },
       true, false, false, false},
      {"BeginIOOperation",
       [](const Call& c) {
         return Table()->BeginIOOperation(c.driver, c.object, 0,
                                          kAudioServerPlugInIOOperationReadInput, 512,
                                          c.nullOutputs ? nullptr : &gCycle);
       },
       true, false, false, false},
      {"DoIOOperation",
       [](const Call& c) {
         // Both buffers are null even in the call that should succeed, so the entry must not
         // refuse them itself; only a missing cycle info counts.
         return Table()->DoIOOperation(c.driver, c.object, 0, 0,
                                       kAudioServerPlugInIOOperationReadInput, 512,
                                       c.nullOutputs ? nullptr : &gCycle, nullptr, nullptr);
       },
       true, false, false, false},
      {"EndIOOperation",
       [](const Call& c) {
         return Table()->EndIOOperation(c.driver, c.object, 0,
                                        kAudioServerPlugInIOOperationReadInput, 512,
                                        c.nullOutputs ? nullptr : &gCycle);
       },
       true, false, false, false},
      {"PerformDeviceConfigurationChange",
       [](const Call& c) {
         return Table()->PerformDeviceConfigurationChange(c.driver, c.object, 1, nullptr);
       },
       false, false, false, false},
      {"AbortDeviceConfigurationChange",
       [](const Call& c) {
         return Table()->AbortDeviceConfigurationChange(c.driver, c.object, 1, nullptr);
       },
       false, false, false, false},
  };
  return entries;
}

// What the entry answers for the failure; nullopt when the failure does
// not apply to it.
std::optional<OSStatus> Expected(const Entry& entry, Failure failure) {
  const std::string name = entry.name;
  switch (failure) {
    case Failure::None:
      return kAudioHardwareNoError;
    // A wrong driver reference and an object id that leads nowhere share one status, so the caller
    // cannot tell them apart.
    case Failure::ForeignDriver:
    case Failure::UnknownObject:
    case Failure::ZeroObject:
      return kAudioHardwareBadObjectError;
    case Failure::NullAddress:
      if (!entry.isProperty) return std::nullopt;
      return kAudioHardwareIllegalOperationError;
    case Failure::NullOutput:
      if (!entry.hasOutputs) return std::nullopt;
      return kAudioHardwareIllegalOperationError;
    case Failure::UnknownProperty:
      if (!entry.isProperty) return std::nullopt;
      return kAudioHardwareUnknownPropertyError;
    case Failure::NotSettable:
      if (!entry.isSet) return std::nullopt;
      return kAudioHardwareUnsupportedOperationError;
    // Reported as a wrong size, not as an illegal operation like the other null pointers.
    case Failure::NullQualifier:
      if (!entry.hasQualifier) return std::nullopt;
      return kAudioHardwareBadPropertySizeError;
    case Failure::ThrowsStatus:
      // Settability is answered from the table, never from an operation.
      if (name == "IsPropertySettable") return std::nullopt;
      return kOwnStatus;
    // An exception that carries no status still must not leave the entry; it becomes the
    // unspecified error.
    case Failure::ThrowsOther:
      if (name == "IsPropertySettable") return std::nullopt;
      return kAudioHardwareUnspecifiedError;
  }
  return std::nullopt;
}

const char* FailureName(Failure failure) {
  switch (failure) {
    case Failure::None:
      return "None";
    case Failure::ForeignDriver:
      return "ForeignDriver";
    case Failure::NullAddress:
      return "NullAddress";
    case Failure::NullOutput:
      return "NullOutput";
    case Failure::UnknownObject:
      return "UnknownObject";
    case Failure::ZeroObject:
      return "ZeroObject";
    case Failure::UnknownProperty:
      return "UnknownProperty";
    case Failure::NotSettable:
      return "NotSettable";
    case Failure::NullQualifier:
      return "NullQualifier";
    case Failure::ThrowsStatus:
      return "ThrowsStatus";
    case Failure::ThrowsOther:
      return "ThrowsOther";
  }
  return "?";
}

class DriverInterfaceTest : public testing::Test {
 protected:
  // The virtual clock has to be in place before the driver is created, since the first creation
  // waits on it. Each test then gets a device of its own under a fresh id.
  void SetUp() override {
    platform::clock::useVirtualClock();
    driver = CreateDriver();
    ASSERT_NE(driver, nullptr);
    deviceID = VQUSBAudioObjectMap::GetNextObjectID();
    device = new TestDevice(deviceID);
    ASSERT_TRUE(VQUSBAudioObjectMap::MapObject(deviceID, device));
  }
  void TearDown() override {
    // Gives back the map's reference. The pointer is null when the set-up stopped early or when a
    // test has already released the device.
    if (device) VQUSBAudioObjectMap::ReleaseObject(device);
    DrainGlobalSerialQueue();
  }

  AudioServerPlugInDriverRef driver = nullptr;
  AudioObjectID deviceID = 0;
  TestDevice* device = nullptr;
};

TEST_F(DriverInterfaceTest, Create_AnswersOnlyTheAudioServerPlugInType) {
  // The factory returns the one driver reference, the same on each call, so the pointers can be
  // compared.
  EXPECT_EQ(driver, VQUSBAudioDriverRef());
  // The factory is asked for a plug-in type, not for an interface: the driver interface's own UUID
  // is refused here, although QueryInterface accepts it.
  EXPECT_EQ(VQUSBAudio_Create(kCFAllocatorDefault, kAudioServerPlugInDriverInterfaceUUID), nullptr);
  EXPECT_EQ(VQUSBAudio_Create(kCFAllocatorDefault, nullptr), nullptr);
  // The plug-in object exists from then on, under id 1.
  AudioObjectPropertyAddress address{kAudioObjectPropertyClass, kAudioObjectPropertyScopeGlobal, 0};
  UInt32 classID = 0;
  UInt32 size = 0;
  EXPECT_EQ((*driver)->GetPropertyData(driver, kAudioObjectPlugInObject, 0, &address, 0, nullptr,
                                       sizeof classID, &size, &classID),
            kAudioHardwareNoError);
  EXPECT_EQ(classID, UInt32(kAudioPlugInClassID));
}

// Runs every entry against every failure that applies. Each round starts from a call that would
// succeed and spoils one thing, so the status can be traced to that one cause.
TEST_F(DriverInterfaceTest, EntryPattern_StatusPerEntryPerFailure) {
  const Failure failures[] = {Failure::None,
                              Failure::ForeignDriver,
                              Failure::NullAddress,
                              Failure::NullOutput,
                              Failure::UnknownObject,
                              Failure::ZeroObject,
                              Failure::UnknownProperty,
                              Failure::NotSettable,
                              Failure::NullQualifier,
                              Failure::ThrowsStatus,
                              Failure::ThrowsOther};
  // Its address serves as a driver reference that is not ours. It points to an int and not to a
  // function table, so an entry may compare it but not follow it.
  int foreign = 0;
  for (const Entry& entry : Entries()) {
    for (Failure failure : failures) {
      std::optional<OSStatus> expected = Expected(entry, failure);
      if (!expected) continue;
      // The settable property is the default, so that SetPropertyData also succeeds in the round
      // without a failure.
      AudioObjectPropertyAddress address{kSettable, kAudioObjectPropertyScopeGlobal, 0};
      if (failure == Failure::UnknownProperty) address.mSelector = 0x6E6F6E65;  // 'none'
      if (failure == Failure::NotSettable) address.mSelector = kReadOnly;
      Call call{driver, deviceID, &address, false, false};
      if (failure == Failure::ForeignDriver) {
        call.driver = reinterpret_cast<AudioServerPlugInDriverRef>(&foreign);
      }
      // Far above the ids handed out so far, so no object has it.
      if (failure == Failure::UnknownObject) call.object = deviceID + 1000;
      if (failure == Failure::ZeroObject) call.object = kAudioObjectUnknown;
      if (failure == Failure::NullAddress) call.address = nullptr;
      if (failure == Failure::NullOutput) call.nullOutputs = true;
      if (failure == Failure::NullQualifier) call.nullQualifier = true;
      // Assigned in every round, also to Nothing, so that a throw asked for in one round does not
      // carry over into the next.
      device->mThrow = failure == Failure::ThrowsStatus  ? Throw::Status
                       : failure == Failure::ThrowsOther ? Throw::Other
                                                         : Throw::Nothing;
      device->mStatus = kOwnStatus;
      OSStatus status = entry.call(call);
      EXPECT_EQ(status, *expected) << entry.name << " / " << FailureName(failure);
    }
  }
  // Every lookup was given back, also where the operation threw: the map's
  // own reference is the only one left.
  VQUSBAudioObjectMap::ReleaseObject(device);
  EXPECT_EQ(VQUSBAudioObjectMap::CopyObjectByObjectID(deviceID), nullptr);
  // The release above was the one TearDown would make; clearing the pointer keeps it from being
  // made twice.
  device = nullptr;
}

TEST_F(DriverInterfaceTest, GetPropertyDataOfAnUnknownObject_IsBadObjectAndWritesNothing) {
  AudioObjectPropertyAddress address{kAudioObjectPropertyClass, kAudioObjectPropertyScopeGlobal, 0};
  // Arbitrary start values: if the refused call wrote to either output, even a zero, the checks
  // below would show it.
  UInt32 size = 77;
  UInt32 data = 88;
  EXPECT_EQ((*driver)->GetPropertyData(driver, deviceID + 1000, 0, &address, 0, nullptr,
                                       sizeof data, &size, &data),
            kAudioHardwareBadObjectError);
  EXPECT_EQ(size, 77u);
  EXPECT_EQ(data, 88u);
  EXPECT_EQ((*driver)->GetPropertyDataSize(driver, deviceID + 1000, 0, &address, 0, nullptr, &size),
            kAudioHardwareBadObjectError);
}

TEST_F(DriverInterfaceTest, QueryInterface_AnswersIUnknownAndTheDriverInterface) {
  int foreign = 0;
  // AddRef returns the count after adding, so one less is the count before: if it returns 4, there
  // were 3. The test measures from there because the count at this point depends on earlier
  // creations.
  ULONG before = (*driver)->AddRef(driver) - 1;
  (*driver)->Release(driver);
  struct Row {
    CFUUIDRef id;
    HRESULT result;
  };
  const Row rows[] = {{IUnknownUUID, 0},
                      {kAudioServerPlugInDriverInterfaceUUID, 0},
                      {kAudioServerPlugInTypeUUID, kNoInterface}};
  ULONG expected = before;
  // Each successful query hands out one more reference, a refused one none. AddRef followed by
  // Release reads the count without changing it: after the two successes it stands at before + 2.
  for (const Row& row : rows) {
    void* out = nullptr;
    EXPECT_EQ((*driver)->QueryInterface(driver, CFUUIDGetUUIDBytes(row.id), &out), row.result);
    if (row.result == 0) {
      EXPECT_EQ(out, driver);
      ++expected;
    } else {
      EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ((*driver)->AddRef(driver), expected + 1);
    EXPECT_EQ((*driver)->Release(driver), expected);
  }
  // A null result pointer is refused even for an interface that is supported.
  EXPECT_EQ((*driver)->QueryInterface(driver, CFUUIDGetUUIDBytes(IUnknownUUID), nullptr),
            kAudioHardwareIllegalOperationError);
  void* out = nullptr;
  EXPECT_EQ((*driver)->QueryInterface(&foreign, CFUUIDGetUUIDBytes(IUnknownUUID), &out),
            kAudioHardwareBadObjectError);
  // These two return a count and have no way to report a status, so a foreign reference gets zero.
  EXPECT_EQ((*driver)->AddRef(&foreign), 0u);
  EXPECT_EQ((*driver)->Release(&foreign), 0u);
  // Gives back the references that the successful queries took, so the shared driver leaves the
  // test with the count it came with.
  for (ULONG i = before; i < expected; ++i) (*driver)->Release(driver);
}

TEST_F(DriverInterfaceTest, HostAndDeviceLifecycleEntries) {
  AudioServerPlugInHostInterface host{};
  EXPECT_EQ((*driver)->Initialize(driver, &host), 0);
  EXPECT_EQ(VQUSBAudioPlugIn::sHost.load(), &host);
  int foreign = 0;
  // The null host makes the check sharp: if the entry stored its argument before checking the
  // driver, sHost would no longer point to the host set above.
  EXPECT_EQ((*driver)->Initialize(reinterpret_cast<AudioServerPlugInDriverRef>(&foreign), nullptr),
            kAudioHardwareBadObjectError);
  EXPECT_EQ(VQUSBAudioPlugIn::sHost.load(), &host);
  AudioObjectID created = 0;
  EXPECT_EQ((*driver)->CreateDevice(driver, nullptr, nullptr, &created),
            kAudioHardwareUnsupportedOperationError);
  EXPECT_EQ((*driver)->DestroyDevice(driver, deviceID), kAudioHardwareUnsupportedOperationError);
  // Client entries succeed without using the client info, which is null here.
  EXPECT_EQ((*driver)->AddDeviceClient(driver, deviceID, nullptr), 0);
  EXPECT_EQ((*driver)->RemoveDeviceClient(driver, deviceID, nullptr), 0);
  // The host is a local variable of this test, while sHost lives on, so the pointer must be
  // cleared before the function returns.
  VQUSBAudioPlugIn::sHost = nullptr;
}

TEST_F(DriverInterfaceTest, IOEntries_ForwardAndCopyTheAnswersOut) {
  Float64 sampleTime = 0;
  UInt64 hostTime = 0;
  UInt64 seed = 0;
  // The test device answers with three different numbers, so outputs that were swapped on their
  // way out would be noticed.
  EXPECT_EQ((*driver)->GetZeroTimeStamp(driver, deviceID, 0, &sampleTime, &hostTime, &seed), 0);
  EXPECT_EQ(sampleTime, 512);
  EXPECT_EQ(hostTime, 1000u);
  EXPECT_EQ(seed, 1u);
  // Both start as false, so the true values checked below must have been written by the call.
  Boolean willDo = false;
  Boolean inPlace = false;
  EXPECT_EQ((*driver)->WillDoIOOperation(driver, deviceID, 0, kAudioServerPlugInIOOperationWriteMix,
                                         &willDo, &inPlace),
            0);
  EXPECT_TRUE(willDo);
  EXPECT_TRUE(inPlace);
  // Each call reached the device exactly once and in order, with no extra call made on the way.
  EXPECT_EQ(device->mCalls, (std::vector<std::string>{"GetZeroTimeStamp", "WillDoIOOperation"}));
}

// The plug-in object does exist under its id, but it is not a device. Entries meant for devices
// must check the kind of object they found and answer as if the id were unknown.
TEST_F(DriverInterfaceTest, DeviceEntriesOnThePlugInObject_AreBadObject) {
  EXPECT_EQ((*driver)->StartIO(driver, kAudioObjectPlugInObject, 0), kAudioHardwareBadObjectError);
  EXPECT_EQ(
      (*driver)->PerformDeviceConfigurationChange(driver, kAudioObjectPlugInObject, 1, nullptr),
      kAudioHardwareBadObjectError);
}

}  // namespace
