// The plug-in as a DAW host meets it: the bundle loaded from the stage tree,
// its factory and class described, instances created and asked about the
// devices published in the process, everything released and unloaded.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Bytes.h"
#include "CFTestSupport.h"
#include "PublishedDevice.h"
#include "TestDawHost.h"

namespace {

using namespace host;

// A filler that differs from 0 and 1, so a byte the plug-in skipped cannot pass for one it wrote.
constexpr uint8_t kUntouched = 0xA5;

// Loads the bundle anew for each test. A test that stores its factory in the member leaves the
// final release to TearDown, which runs while daw, and so the module, still exists.
class DawHost : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(daw.load()) << daw.error(); }
  void TearDown() override {
    if (factory != nullptr) {
      // Expecting 0 makes any test that leaves an extra factory reference behind fail here.
      EXPECT_EQ(release(factory), 0u);
    }
  }

  void* openFactory() {
    factory = daw.getPluginFactory();
    return factory;
  }
  const FactoryTable& factoryTable() { return table<FactoryTable>(factory); }

  // A new instance asked for ITessivarInfo, as the host holds it.
  void* createInfo() {
    // Starts null, so callers can test the result even when the creation failed.
    void* object = nullptr;
    EXPECT_EQ(
        factoryTable().createInstance(factory, kInfoClass.data(), kITessivarInfo.data(), &object),
        0);
    return object;
  }

  TestDawHost daw{ASIOINFO_BUNDLE};
  void* factory = nullptr;
};

// The first two names are the mangled forms of C++ methods inside the module; looking them up must
// fail, while the C entry point is found.
TEST_F(DawHost, ExportsOnlyItsEntryPoints) {
  EXPECT_EQ(daw.symbol("_ZN9Quenhardt7FObject7releaseEv"), nullptr);
  EXPECT_EQ(daw.symbol("_ZN9Quenhardt14CPluginFactory7currentEv"), nullptr);
  EXPECT_NE(daw.symbol("GetPluginFactory"), nullptr);
}

TEST_F(DawHost, FactoryDescribesItself) {
  ASSERT_NE(openFactory(), nullptr);
  FactoryInfo info;
  std::memset(&info, kUntouched, sizeof info);
  EXPECT_EQ(factoryTable().getFactoryInfo(factory, &info), 0);
  EXPECT_STREQ(info.vendor, "Velmor Corporation");
  // The vendor text has 18 characters, so this covers its terminator and the rest of the field,
  // which must overwrite the filler.
  EXPECT_TRUE(allZero(info.vendor + 18, sizeof info.vendor - 18));
  EXPECT_TRUE(allZero(info.url, sizeof info.url));
  EXPECT_TRUE(allZero(info.email, sizeof info.email));
  EXPECT_EQ(info.flags, 16);
  // This slot answers 0 for a null record, unlike getClassInfo, which answers 2.
  EXPECT_EQ(factoryTable().getFactoryInfo(factory, nullptr), 0);
  // No host context has been set yet, so a count of 1 relies on the factory being marked;
  // otherwise it would answer 0.
  EXPECT_EQ(factoryTable().countClasses(factory), 1);
}

TEST_F(DawHost, ClassIsDescribedInAllThreeForms) {
  openFactory();
  const std::string name = "Velmor Quenrhardt USB Device Infomation";

  ClassInfo basic;
  ASSERT_EQ(factoryTable().getClassInfo(factory, 0, &basic), 0);
  EXPECT_EQ(std::memcmp(basic.classId, kInfoClass.data(), 16), 0);
  EXPECT_EQ(basic.cardinality, 1);
  EXPECT_STREQ(basic.category, "TSVINFO");
  EXPECT_EQ(std::string(basic.name), name);

  ClassInfo2 extended;
  std::memset(&extended, kUntouched, sizeof extended);
  ASSERT_EQ(factoryTable().getClassInfo2(factory, 0, &extended), 0);
  // The extended record begins with the 116 bytes of the basic one, so both slots must agree on
  // them, including the padding after the texts.
  EXPECT_EQ(std::memcmp(&extended, &basic, sizeof basic), 0);
  // The other 324 of the 440 bytes hold the flags and four texts, all empty for this class.
  EXPECT_TRUE(allZero(&extended.classFlags, sizeof extended - sizeof basic));

  ClassInfoW unicode;
  ASSERT_EQ(factoryTable().getClassInfoUnicode(factory, 0, &unicode), 0);
  EXPECT_EQ(std::memcmp(unicode.classId, kInfoClass.data(), 16), 0);
  EXPECT_EQ(unicode.cardinality, 1);
  EXPECT_STREQ(unicode.category, "TSVINFO");
  EXPECT_EQ(std::u16string(unicode.name), std::u16string(name.begin(), name.end()));
  // The name takes 39 of the 64 characters, so the last 50 of the field's 128 bytes must be zero.
  EXPECT_TRUE(allZero(unicode.name + name.size(), sizeof unicode.name - 2 * name.size()));
  EXPECT_EQ(unicode.classFlags, 0u);
  EXPECT_EQ(unicode.subCategories[0], '\0');
  EXPECT_EQ(unicode.vendor[0], u'\0');
  EXPECT_EQ(unicode.version[0], u'\0');
  EXPECT_EQ(unicode.sdkVersion[0], u'\0');

  // Index 1 is the first one past the single class; each form answers it with 2, the same as for a
  // null record.
  EXPECT_EQ(factoryTable().getClassInfo(factory, 1, &basic), 2);
  EXPECT_EQ(factoryTable().getClassInfo2(factory, 1, &extended), 2);
  EXPECT_EQ(factoryTable().getClassInfoUnicode(factory, 1, &unicode), 2);
  EXPECT_EQ(factoryTable().getClassInfo(factory, 0, nullptr), 2);
}

TEST_F(DawHost, FactoryAnswersItsInterfaces) {
  openFactory();
  for (const Id* id : {&kFUnknown, &kIPluginFactory, &kIPluginFactory2, &kIPluginFactory3}) {
    void* answer = query(factory, *id);
    // The factory interfaces form one chain with a single table, so every id leads to the same
    // pointer.
    EXPECT_EQ(answer, factory);
    // Each successful query added a reference, which must go or TearDown would not reach 0.
    if (answer != nullptr) release(answer);
  }
  int32_t result = 0;
  EXPECT_EQ(query(factory, kITessivarInfo, &result), nullptr);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(table<UnknownTable>(factory).queryInterface(factory, kFUnknown.data(), nullptr), 2);
}

TEST_F(DawHost, HostContextLeavesTheClassOffered) {
  openFactory();
  // True selects host mode 2 and false mode 1; the class must be counted in both.
  for (bool secondMode : {true, false}) {
    HostContext context(secondMode);
    EXPECT_EQ(factoryTable().setHostContext(factory, context.object()), 0);
    // The factory may query the context for IHostContext, but has to give that reference back
    // before it returns.
    EXPECT_EQ(context.count(), 1) << "the factory kept the context";
    EXPECT_EQ(factoryTable().countClasses(factory), 1);
  }
  EXPECT_EQ(factoryTable().setHostContext(factory, nullptr), 2);
}

// One device to publish and the answer expected for it. The text is used only by kText; the other
// kinds describe names that cannot be read, or ids with no published device.
struct DeviceCase {
  enum Name { kText, kNoName, kNumber, kShortBytes, kNullName, kUnpublished, kSystemObject };
  const char* what;
  Name kind;
  const char* text;
  int32_t result;
  std::array<uint8_t, 3> bytes;
};

// The result area of a device that is not listed or cannot be read, which must keep its filler.
constexpr std::array<uint8_t, 3> kAsBefore = {kUntouched, kUntouched, kUntouched};

// Result 0 is a listed name, 1 a readable name that is not listed, and 2 a failed read. The near
// misses show that spaces and partial names count, while the upper and lower case rows show that
// case does not.
const std::vector<DeviceCase> kDeviceCases = {
    {"TK9X", DeviceCase::kText, "Quenhardt TK9X", 0, {1, 1, 0}},
    {"TK5X", DeviceCase::kText, "Quenhardt TK5X", 0, {1, 0, 0}},
    {"TK9X DAW", DeviceCase::kText, "Quenhardt TK9X DAW", 0, {1, 1, 0}},
    {"TK5X DAW", DeviceCase::kText, "Quenhardt TK5X DAW", 0, {1, 0, 0}},
    {"TK9X in lower case", DeviceCase::kText, "quenhardt tk9x", 0, {1, 1, 0}},
    {"TK9X in upper case", DeviceCase::kText, "QUENHARDT TK9X", 0, {1, 1, 0}},
    {"TK5X DAW mixed case", DeviceCase::kText, "qUENHARDT tk5x dAw", 0, {1, 0, 0}},
    {"TK9X DAW in lower case", DeviceCase::kText, "quenhardt tk9x daw", 0, {1, 1, 0}},
    {"TK9X with another word", DeviceCase::kText, "Quenhardt TK9X Pro", 1, kAsBefore},
    // Models no build configures.
    {"LM2", DeviceCase::kText, "Quenhardt LM2", 1, kAsBefore},
    {"TK6X DAW", DeviceCase::kText, "Quenhardt TK6X DAW", 1, kAsBefore},
    {"TK4X", DeviceCase::kText, "Quenhardt TK4X", 1, kAsBefore},
    {"DAW without its space", DeviceCase::kText, "Quenhardt TK9XDAW", 1, kAsBefore},
    {"leading space", DeviceCase::kText, " Quenhardt TK9X", 1, kAsBefore},
    {"trailing space", DeviceCase::kText, "Quenhardt TK5X ", 1, kAsBefore},
    {"part of a listed name", DeviceCase::kText, "Quenhardt TK9", 1, kAsBefore},
    {"unlisted model", DeviceCase::kText, "Quenhardt TK7X", 1, kAsBefore},
    {"another maker", DeviceCase::kText, "Built-in Output", 1, kAsBefore},
    {"empty name", DeviceCase::kText, "", 1, kAsBefore},
    {"no name", DeviceCase::kNoName, nullptr, 2, kAsBefore},
    {"name that is a number", DeviceCase::kNumber, nullptr, 2, kAsBefore},
    {"name of four bytes", DeviceCase::kShortBytes, nullptr, 2, kAsBefore},
    {"null name", DeviceCase::kNullName, nullptr, 2, kAsBefore},
    {"device that is gone", DeviceCase::kUnpublished, nullptr, 2, kAsBefore},
    {"the system object", DeviceCase::kSystemObject, nullptr, 2, kAsBefore},
};

// Publishes the device a case describes; its id, or one that names no device.
AudioObjectID publish(const DeviceCase& c, std::unique_ptr<PublishedDevice>& device) {
  // The system object exists without being published, so device stays null.
  if (c.kind == DeviceCase::kSystemObject) return kAudioObjectSystemObject;
  device = std::make_unique<PublishedDevice>();
  auto& properties = device->properties();
  switch (c.kind) {
    case DeviceCase::kText:
      properties.setObject(kNameAddress, makeString(c.text).get());
      break;
    case DeviceCase::kNumber:
      properties.setObject(kNameAddress, makeInt(9).get());
      break;
    case DeviceCase::kShortBytes: {
      // Four bytes are fewer than a CFString reference takes in a 64-bit process, so the plug-in
      // has to refuse the value by its size and not use it as a pointer.
      const UInt32 bytes = 0x544B3958;
      properties.setBytes(kNameAddress, &bytes, sizeof bytes);
      break;
    }
    case DeviceCase::kNullName:
      // Here the property exists and has the right size, but its reference is null.
      properties.setObject(kNameAddress, nullptr);
      break;
    // kNoName and kUnpublished get a device without a name property.
    default:
      break;
  }
  const AudioObjectID id = device->id();
  // The id was read before the device goes away, so it now names a device that no longer exists.
  if (c.kind == DeviceCase::kUnpublished) device.reset();
  return id;
}

TEST_F(DawHost, DeviceNamesAreAnswered) {
  openFactory();
  void* info = createInfo();
  ASSERT_NE(info, nullptr);
  const InfoTable& infoTable = table<InfoTable>(info);
  for (const DeviceCase& c : kDeviceCases) {
    SCOPED_TRACE(c.what);
    // Declared inside the loop, so each case's device is withdrawn before the next is published.
    std::unique_ptr<PublishedDevice> device;
    const AudioObjectID id = publish(c, device);
    std::array<uint8_t, 3> bytes = kAsBefore;
    EXPECT_EQ(infoTable.getDeviceInfo(info, id, bytes.data()), c.result);
    EXPECT_EQ(bytes, c.bytes);
  }
  // The null result area is refused before any name is read, so the id does not matter here.
  EXPECT_EQ(infoTable.getDeviceInfo(info, 1, nullptr), 2);
  EXPECT_EQ(release(info), 0u);
}

TEST_F(DawHost, NameReadsLeaveTheNameCounted) {
  openFactory();
  void* info = createInfo();
  auto name = makeString("Quenhardt TK9X");
  PublishedDevice device(name.get());
  // Taken after publishing, so references held by the published device are already included and
  // only the plug-in's own could change the count.
  const CFIndex before = CFGetRetainCount(name.get());
  uint8_t bytes[3];
  EXPECT_EQ(table<InfoTable>(info).getDeviceInfo(info, device.id(), bytes), 0);
  EXPECT_EQ(CFGetRetainCount(name.get()), before);
  release(info);
}

TEST_F(DawHost, InterfacesOfAnInstanceShareOneCount) {
  openFactory();
  void* info = createInfo();
  ASSERT_NE(info, nullptr);
  void* base = query(info, kIPluginBase);
  ASSERT_NE(base, nullptr);
  // Asking from the other interface must lead back to the very pointer the creation gave.
  void* infoAgain = query(base, kITessivarInfo);
  EXPECT_EQ(infoAgain, info);
  void* root = query(info, kFUnknown);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(table<PluginBaseTable>(base).initialize(base, nullptr), 0);
  EXPECT_EQ(table<PluginBaseTable>(base).terminate(base), 0);
  // The creation, the three queries and this addRef make 5. The releases below go through
  // different pointers, yet count down in one sequence from 4 to 0.
  EXPECT_EQ(addRef(base), 5u);
  EXPECT_EQ(release(base), 4u);
  EXPECT_EQ(release(root), 3u);
  EXPECT_EQ(release(infoAgain), 2u);
  // The second release through base: one was for the query, the other for the addRef.
  EXPECT_EQ(release(base), 1u);
  EXPECT_EQ(release(info), 0u);
}

TEST_F(DawHost, FailedCreationsHandBackNothing) {
  openFactory();
  const Id unknown = makeId(1, 2, 3, 4);
  struct Case {
    const char* what;
    const Id* classId;
    const Id* iid;
  };
  const Case cases[] = {
      {"interface the class does not answer", &kInfoClass, &unknown},
      {"factory interface from the class", &kInfoClass, &kIPluginFactory},
      {"unknown class", &unknown, &kITessivarInfo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts non-null, so the check below proves that a failed creation clears the pointer.
    void* object = &daw;
    EXPECT_EQ(factoryTable().createInstance(factory, c.classId->data(), c.iid->data(), &object),
              -1);
    EXPECT_EQ(object, nullptr);
  }
  // With nowhere to write the object the answer is 2, even though the class and interface are
  // valid.
  EXPECT_EQ(
      factoryTable().createInstance(factory, kInfoClass.data(), kITessivarInfo.data(), nullptr), 2);
}

TEST_F(DawHost, FactoryIsSharedUntilItsLastReleaseThenMadeAgain) {
  void* first = daw.getPluginFactory();
  void* second = daw.getPluginFactory();
  EXPECT_EQ(first, second);
  // Each getPluginFactory call hands over a reference of its own, so two calls and this addRef
  // make 3.
  EXPECT_EQ(addRef(first), 3u);
  EXPECT_EQ(release(first), 2u);
  EXPECT_EQ(release(first), 1u);
  EXPECT_EQ(release(second), 0u);

  factory = daw.getPluginFactory();
  // A new factory may land at the old address, so the count, not the pointer, shows that it was
  // made afresh.
  EXPECT_EQ(addRef(factory), 2u) << "a new factory starts with the host's one reference";
  EXPECT_EQ(release(factory), 1u);
  EXPECT_EQ(factoryTable().countClasses(factory), 1);
}

// Two host threads, each taking the factory and dropping it again, so one
// thread's GetPluginFactory meets the other's last release.
TEST_F(DawHost, FactoryTakenWhileAnotherThreadReleasesTheLast) {
  constexpr int kRounds = 20'000;
  std::atomic<int> failures{0};
  // A thread holds at most one reference at a time, so its release is the last whenever the other
  // thread holds none, and the next take must then get either a live factory or a new one.
  auto takeAndDrop = [&] {
    for (int round = 0; round < kRounds; ++round) {
      void* taken = daw.getPluginFactory();
      if (taken == nullptr || table<FactoryTable>(taken).countClasses(taken) != 1) {
        ++failures;
        // Without a factory there is nothing to release; a wrong class count still leaves a
        // reference to drop.
        if (taken == nullptr) continue;
      }
      release(taken);
    }
  };
  std::thread other(takeAndDrop);
  takeAndDrop();
  other.join();
  EXPECT_EQ(failures.load(), 0);

  factory = daw.getPluginFactory();
  // A reference leaked in any round would have kept the old factory alive and made this count
  // higher.
  EXPECT_EQ(addRef(factory), 2u) << "every factory of the rounds is gone";
  EXPECT_EQ(release(factory), 1u);
}

// Loading already counts as one entry. The second entry retains the bundle again, the first exit
// releases nothing, and the exit that ends the last entry releases both, going from entered + 1 to
// entered - 1.
TEST_F(DawHost, BundlesAreReleasedAtTheLastExit) {
  const CFIndex entered = CFGetRetainCount(daw.bundle());
  EXPECT_TRUE(daw.enter());
  EXPECT_EQ(CFGetRetainCount(daw.bundle()), entered + 1);
  EXPECT_TRUE(daw.exit());
  EXPECT_EQ(CFGetRetainCount(daw.bundle()), entered + 1);
  EXPECT_TRUE(daw.exit());
  EXPECT_EQ(CFGetRetainCount(daw.bundle()), entered - 1);
  EXPECT_TRUE(daw.exit()) << "an exit too many changes nothing";
  EXPECT_EQ(CFGetRetainCount(daw.bundle()), entered - 1);
  // Entering again after the last exit must work and retains the bundle once.
  EXPECT_TRUE(daw.enter());
  EXPECT_EQ(CFGetRetainCount(daw.bundle()), entered);
}

TEST(DawHostSessions, RepeatedLoadAndUnloadLeaveNothingBehind) {
  // Published outside the loop, so the same device serves every session while the module comes and
  // goes.
  PublishedDevice device(CFSTR("Quenhardt TK9X DAW"));
  for (int session = 0; session < 20; ++session) {
    SCOPED_TRACE(session);
    TestDawHost daw(ASIOINFO_BUNDLE);
    ASSERT_TRUE(daw.load()) << daw.error();
    void* factory = daw.getPluginFactory();
    ASSERT_NE(factory, nullptr);
    const FactoryTable& factoryTable = table<FactoryTable>(factory);
    // Sessions alternate between the two host modes.
    HostContext context(session % 2 == 0);
    factoryTable.setHostContext(factory, context.object());
    ClassInfoW unicode;
    ASSERT_EQ(factoryTable.getClassInfoUnicode(factory, 0, &unicode), 0);
    void* info = nullptr;
    // The class id comes from the description just read, so the record must carry an id that
    // createInstance accepts.
    ASSERT_EQ(factoryTable.createInstance(factory, unicode.classId, kITessivarInfo.data(), &info),
              0);
    uint8_t bytes[3] = {0, 0, 0};
    EXPECT_EQ(table<InfoTable>(info).getDeviceInfo(info, device.id(), bytes), 0);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(release(info), 0u);
    // The instance and factory go before unload, because their tables and code live in the module.
    EXPECT_EQ(release(factory), 0u);
    // Releasing the last object does not unload the module; that takes the unload call below.
    EXPECT_TRUE(daw.isResident());
    daw.unload();
    EXPECT_FALSE(daw.isResident()) << "the module stayed loaded";
  }
}

}  // namespace
