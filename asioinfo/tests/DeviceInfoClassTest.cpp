// The device information class in-process: its interfaces, names and
// counts, and the answers that need no host.

#include <gtest/gtest.h>

#include <cstring>

#include "PublishedDevice.h"
#include "info/VelmorQuenhardtUSBASIOInfo.h"

namespace {

using namespace Quenhardt;
using Tessivar::ITessivarInfo;

// Reaches one information object in several ways: through interface queries, at fixed byte
// offsets, and through the raw slots of its main table. Each test creates its own object, which
// starts with one reference, and gives back the references it took before it ends. The query
// helper here expects success and returns a reference that its caller then owns, so each call
// needs a matching release. Tests that ask about a device first publish one and pass its id.
template <class Interface>
Interface* query(FUnknown* object, const FUID& iid) {
  void* answer = nullptr;
  EXPECT_EQ(object->queryInterface(iid.data(), &answer), Results::kSuccess);
  return static_cast<Interface*>(answer);
}

TEST(DeviceInfoClass, InterfacesLeadToOneObject) {
  FUnknown* created = VelmorQuenhardtUSBASIOInfo::create(nullptr);
  // FUnknown is a base of this class along more than one path, so the way down has to name the
  // branch. Here that is IPluginBase, the branch whose FUnknown create hands out.
  auto* object = static_cast<VelmorQuenhardtUSBASIOInfo*>(static_cast<IPluginBase*>(created));
  EXPECT_EQ(created, static_cast<FUnknown*>(static_cast<IPluginBase*>(object)));

  // The queries hop from one interface to the next, so each part has to answer for the whole
  // object and not just for itself.
  auto* base = query<IPluginBase>(created, IPluginBase::iid);
  auto* info = query<ITessivarInfo>(base, ITessivarInfo::iid);
  EXPECT_EQ(info, static_cast<ITessivarInfo*>(object));
  auto* again = query<IPluginBase>(info, IPluginBase::iid);
  EXPECT_EQ(again, base);
  auto* dependent = query<IDependent>(info, IDependent::iid);
  EXPECT_EQ(dependent, static_cast<IDependent*>(object));
  auto* root = query<FUnknown>(base, FUnknown::iid);
  // The FUnknown answer is the one inside the FObject part at the start of the object, so it is a
  // different address from created although both belong to the same object.
  EXPECT_EQ(root, static_cast<FUnknown*>(static_cast<IDependent*>(object)));
  auto* self = query<FObject>(info, FObject::iid);
  EXPECT_EQ(static_cast<IDependent*>(self), dependent);

  // Starts out non-null, so the null seen afterwards must have been written by the refused query.
  void* none = info;
  EXPECT_EQ(info->queryInterface(FUID(1, 2, 3, 4).data(), &none), Results::kNoInterface);
  EXPECT_EQ(none, nullptr);

  EXPECT_EQ(base->initialize(nullptr), Results::kSuccess);
  EXPECT_EQ(base->terminate(), Results::kSuccess);

  // created, base, info, again, dependent, root, self
  EXPECT_EQ(self->release(), 6u);
  // Seven references were held: one from create and six from successful queries. The refused
  // query, initialize and terminate added none, so the answers run from 6 down to 0 whichever
  // interface is used to release.
  EXPECT_EQ(root->release(), 5u);
  EXPECT_EQ(dependent->release(), 4u);
  EXPECT_EQ(again->release(), 3u);
  EXPECT_EQ(base->release(), 2u);
  EXPECT_EQ(info->release(), 1u);
  EXPECT_EQ(created->release(), 0u);
}

// What a host reaches by address: the table pointer and count of the FObject
// part, then the IPluginBase and ITessivarInfo interface pointers.
TEST(DeviceInfoClass, ObjectIsItsCountThenTwoInterfacePointers) {
  // With eight-byte pointers the FObject part is a table pointer, a four-byte count and four bytes
  // of padding, 16 in all. Two interface pointers follow at 16 and 24, which makes 32.
  static_assert(sizeof(FObject) == 16);
  static_assert(sizeof(VelmorQuenhardtUSBASIOInfo) == 32);
  FUnknown* created = VelmorQuenhardtUSBASIOInfo::create(nullptr);
  auto* object = static_cast<VelmorQuenhardtUSBASIOInfo*>(static_cast<IPluginBase*>(created));
  const auto* start = reinterpret_cast<const char*>(object);
  EXPECT_EQ(reinterpret_cast<const char*>(static_cast<IPluginBase*>(object)) - start, 16);
  EXPECT_EQ(reinterpret_cast<const char*>(static_cast<ITessivarInfo*>(object)) - start, 24);
  // Copies the count out by position because the test has no name for it. The bytes are read again
  // on each call, so a later addRef shows up.
  const auto countAt8 = [start] {
    int32_t count;
    std::memcpy(&count, start + 8, sizeof count);
    return count;
  };
  EXPECT_EQ(countAt8(), 1);
  created->addRef();
  EXPECT_EQ(countAt8(), 2);
  created->release();
  // This gives back the reference from create and ends the object, so neither start nor countAt8
  // may be used after it.
  created->release();
}

TEST(DeviceInfoClass, NamesItsClass) {
  FUnknown* created = VelmorQuenhardtUSBASIOInfo::create(nullptr);
  auto* object = static_cast<VelmorQuenhardtUSBASIOInfo*>(static_cast<IPluginBase*>(created));
  EXPECT_STREQ(object->className(), "VelmorQuenhardtUSBASIOInfo");
  EXPECT_TRUE(object->isClass("VelmorQuenhardtUSBASIOInfo"));
  // isClass accepts only the object's own class name, while isTypeOf with true as its second
  // argument also accepts the name of a base.
  EXPECT_FALSE(object->isClass("FObject"));
  EXPECT_TRUE(object->isTypeOf("FObject", true));
  EXPECT_TRUE(object->isTypeOf("VelmorQuenhardtUSBASIOInfo", false));
  EXPECT_FALSE(object->isTypeOf(nullptr, true));
  // Names are compared with their case, so the lower-case spelling fails even when bases are
  // allowed.
  EXPECT_FALSE(object->isTypeOf("velmorquenhardtusbasioinfo", true));
  created->release();
}

// The main table as a host-side caller sees it: the slots the class adds
// after FObject's twelve come in the order IPluginBase, then ITessivarInfo.
TEST(DeviceInfoClass, MainTableHoldsItsSlotsInOrder) {
  PublishedDevice device(CFSTR("Quenhardt TK9X"));
  FUnknown* created = VelmorQuenhardtUSBASIOInfo::create(nullptr);
  // Has to be the FObject pointer: it is the start of the object, where the main table pointer
  // lies. Reading through created would give the table of the IPluginBase part instead.
  FObject* object = static_cast<VelmorQuenhardtUSBASIOInfo*>(static_cast<IPluginBase*>(created));
  void* const* slots = *reinterpret_cast<void* const* const*>(object);

  // The slots are called as plain functions, so the object goes in explicitly as the first
  // argument, where a method expects its this pointer.
  const auto className = reinterpret_cast<const char* (*)(void*)>(slots[6]);
  const auto isClass = reinterpret_cast<bool (*)(void*, const char*)>(slots[7]);
  const auto isTypeOf = reinterpret_cast<bool (*)(void*, const char*, bool)>(slots[8]);
  // FObject fills slots 0 to 11, so IPluginBase adds 12 and 13 and ITessivarInfo adds 14. A
  // virtual method added ahead of these would shift the numbers.
  const auto initialize = reinterpret_cast<Result (*)(void*, void*)>(slots[12]);
  const auto terminate = reinterpret_cast<Result (*)(void*)>(slots[13]);
  const auto getDeviceInfo = reinterpret_cast<Result (*)(void*, uint32_t, uint8_t*)>(slots[14]);
  EXPECT_STREQ(className(object), "VelmorQuenhardtUSBASIOInfo");
  EXPECT_TRUE(isClass(object, "VelmorQuenhardtUSBASIOInfo"));
  EXPECT_TRUE(isTypeOf(object, "FObject", true));
  EXPECT_EQ(initialize(object, nullptr), Results::kSuccess);
  EXPECT_EQ(terminate(object), Results::kSuccess);
  // The starting bytes 0, 9, 9 each differ from the expected 1, 1, 0, so a byte that the call left
  // alone would fail.
  uint8_t result[3] = {0, 9, 9};
  EXPECT_EQ(getDeviceInfo(object, device.id(), result), ITessivarInfo::kListed);
  EXPECT_EQ(result[0], 1);
  EXPECT_EQ(result[1], 1);
  EXPECT_EQ(result[2], 0);
  created->release();
}

TEST(DeviceInfoClass, NullResultAreaIsAFailedRead) {
  PublishedDevice device(CFSTR("Quenhardt TK9X"));
  FUnknown* created = VelmorQuenhardtUSBASIOInfo::create(nullptr);
  auto* info = query<ITessivarInfo>(created, ITessivarInfo::iid);
  // The device is published and its id is good, so the failure can only come from the null area.
  // The same id succeeds below once there is somewhere to write.
  EXPECT_EQ(info->getDeviceInfo(device.id(), nullptr), ITessivarInfo::kReadFailed);
  uint8_t result[3] = {7, 7, 7};
  EXPECT_EQ(info->getDeviceInfo(device.id(), result), ITessivarInfo::kListed);
  info->release();
  created->release();
}

}  // namespace
