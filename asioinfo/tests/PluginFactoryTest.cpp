// The class factory in-process: registration forms, class information,
// instance creation and its failures, the host context, GetPluginFactory.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Bytes.h"
#include "Probe.h"
#include "factory/CPluginFactory.h"
#include "factory/IHostContext.h"

// Drives the class factory as a host would: classes are registered with a create function, read
// back by index in three record forms, and created by class id. The fixture gives each test a
// fresh factory and expects the release in TearDown to be the last, so a test that keeps a
// reference fails there. The final test gets its factory from this function instead, and has to
// balance each call with a release.
extern "C" Quenhardt::IPluginFactory* GetPluginFactory();

namespace {

using namespace Quenhardt;

// The new object's first reference passes to the caller. The cast names IDependent, the same base
// that FObject's own queries answer with.
FUnknown* createProbe(void*) {
  return static_cast<IDependent*>(new Probe);
}
// Plays a class that is registered properly but whose creation fails.
FUnknown* createNothing(void*) {
  return nullptr;
}

constexpr FUID kClassA{0x11111111, 0x22222222, 0x33333333, 0x44444444};
constexpr FUID kClassB{0x55555555, 0x66666666, 0x77777777, 0x88888888};

// The braces zero the whole record before the fields are set. Without that, two records built here
// could differ in their unused bytes and the memcmp below would fail.
FactoryInformation information() {
  FactoryInformation info{};
  std::strcpy(info.vendor, "Velmor Corporation");
  info.flags = FactoryInformation::kUnicodeClassInformation;
  return info;
}

// Also zeroed first, because whole records are compared byte by byte later. The name has to fit
// its field together with the terminator.
ClassInformation basic(const FUID& id, const char* name) {
  ClassInformation info{};
  std::memcpy(info.classId, id.data(), 16);
  info.cardinality = 1;
  std::strcpy(info.category, "TSVINFO");
  std::strcpy(info.name, name);
  return info;
}

class PluginFactory : public testing::Test {
 protected:
  void SetUp() override { Probe::deleted = 0; }
  void TearDown() override {
    if (factory != nullptr) {
      // An answer of zero means that the fixture held the only reference left.
      EXPECT_EQ(factory->release(), 0u);
    }
  }
  CPluginFactory* factory = new CPluginFactory(information());
};

// The table pointer, then the count, then the factory information.
TEST_F(PluginFactory, CountAndInformationFollowTheTablePointer) {
  static_assert(sizeof(CPluginFactory) == 488);
  const auto* start = reinterpret_cast<const char*>(static_cast<IPluginFactory3*>(factory));
  int32_t count;
  std::memcpy(&count, start + 8, sizeof count);
  EXPECT_EQ(count, 1);
  FactoryInformation stored;
  // Offset 12 is the eight-byte table pointer plus the four-byte count, so the information has to
  // follow the count without padding.
  std::memcpy(&stored, start + 12, sizeof stored);
  const FactoryInformation expected = information();
  EXPECT_EQ(std::memcmp(&stored, &expected, sizeof stored), 0);
}

TEST_F(PluginFactory, BasicRegistrationFillsTheOtherForms) {
  const ClassInformation info = basic(kClassA, "Velmor Quenrhardt USB Device Infomation");
  ASSERT_TRUE(factory->registerClass(&info, createProbe, nullptr));
  factory->mark();
  EXPECT_EQ(factory->countClasses(), 1);

  ClassInformationExtended extended;
  // Filling with 0xAA first means that zeros found later were written by the factory and are not
  // just leftovers.
  std::memset(&extended, 0xAA, sizeof extended);
  ASSERT_EQ(factory->getClassInfo2(0, &extended), Results::kSuccess);
  EXPECT_EQ(std::memcmp(&extended.basic, &info, sizeof info), 0);
  // Covers everything after the basic part in one go, which relies on classFlags being the first
  // field behind it.
  EXPECT_TRUE(allZero(&extended.classFlags, sizeof extended - sizeof info));

  ClassInformationUnicode unicode;
  ASSERT_EQ(factory->getClassInfoUnicode(0, &unicode), Results::kSuccess);
  EXPECT_TRUE(kClassA.matches(unicode.classId));
  EXPECT_EQ(unicode.cardinality, 1);
  EXPECT_STREQ(unicode.category, "TSVINFO");
  EXPECT_EQ(std::u16string(unicode.name), u"Velmor Quenrhardt USB Device Infomation");
  // A basic record carries no vendor, so the widened form has to show an empty one.
  EXPECT_EQ(unicode.vendor[0], u'\0');
  EXPECT_TRUE(factory->isClassRegistered(kClassA));
  EXPECT_FALSE(factory->isClassRegistered(kClassB));
}

TEST_F(PluginFactory, FullFieldsAreCutAndWidenedByte) {
  ClassInformationExtended info;
  // The fill also overwrites the id and the flags, so these are set again afterwards.
  std::memset(&info, 'x', sizeof info);  // no terminator in any text field
  std::memcpy(info.basic.classId, kClassA.data(), 16);
  // A byte above 0x7F shows how widening treats the sign: it must become U+00E9, whereas a signed
  // char extended to 16 bits would give 0xFFE9.
  info.basic.name[0] = char(0xE9);
  info.classFlags = 7;
  ASSERT_TRUE(factory->registerClass(&info, createProbe, nullptr));

  ClassInformationUnicode unicode;
  ASSERT_EQ(factory->getClassInfoUnicode(0, &unicode), Results::kSuccess);
  // Each text gives up its last place to a terminator. The name, for example, keeps 63 characters:
  // the widened first byte and 62 of the x.
  EXPECT_EQ(std::string(unicode.category), std::string(31, 'x'));
  EXPECT_EQ(std::string(unicode.subCategories), std::string(127, 'x'));
  EXPECT_EQ(std::u16string(unicode.name), u"\u00E9" + std::u16string(62, u'x'));
  EXPECT_EQ(std::u16string(unicode.sdkVersion), std::u16string(63, u'x'));
  EXPECT_EQ(unicode.classFlags, 7u);
}

TEST_F(PluginFactory, UnicodeOnlyClassesHaveNoEightBitForms) {
  ClassInformationUnicode info{};
  std::memcpy(info.classId, kClassB.data(), 16);
  std::u16string name = u"Unicode class";
  // Copies the characters without a terminator; the zeroed record already supplies it.
  std::copy(name.begin(), name.end(), info.name);
  ASSERT_TRUE(factory->registerClass(&info, createProbe, nullptr));

  ClassInformation basicOut;
  std::memset(&basicOut, 0xAA, sizeof basicOut);
  // The index is valid, so the answer is kFalse and not an invalid argument, and the output is
  // cleared so that the caller does not read old bytes.
  EXPECT_EQ(factory->getClassInfo(0, &basicOut), Results::kFalse);
  EXPECT_TRUE(allZero(&basicOut, sizeof basicOut));
  ClassInformationExtended extended;
  std::memset(&extended, 0xAA, sizeof extended);
  EXPECT_EQ(factory->getClassInfo2(0, &extended), Results::kFalse);
  EXPECT_TRUE(allZero(&extended, sizeof extended));
  ClassInformationUnicode unicode;
  EXPECT_EQ(factory->getClassInfoUnicode(0, &unicode), Results::kSuccess);
  // A class registered in this form comes back byte for byte as it was given.
  EXPECT_EQ(std::memcmp(&unicode, &info, sizeof info), 0);
  EXPECT_TRUE(factory->isClassRegistered(kClassB));
}

TEST_F(PluginFactory, BadIndexesAndNullsAreInvalidArguments) {
  const ClassInformation info = basic(kClassA, "A");
  factory->registerClass(&info, createProbe, nullptr);
  ClassInformation basicOut;
  ClassInformationExtended extended;
  ClassInformationUnicode unicode;
  // One class is registered, so 0 is the only valid index, and these two lie just outside it on
  // either side.
  for (int32_t index : {-1, 1}) {
    EXPECT_EQ(factory->getClassInfo(index, &basicOut), Results::kInvalidArgument);
    EXPECT_EQ(factory->getClassInfo2(index, &extended), Results::kInvalidArgument);
    EXPECT_EQ(factory->getClassInfoUnicode(index, &unicode), Results::kInvalidArgument);
  }
  EXPECT_EQ(factory->getClassInfo(0, nullptr), Results::kInvalidArgument);
  EXPECT_EQ(factory->getClassInfo2(0, nullptr), Results::kInvalidArgument);
  EXPECT_EQ(factory->getClassInfoUnicode(0, nullptr), Results::kInvalidArgument);
  // Unlike the class records above, a null area is no error here.
  EXPECT_EQ(factory->getFactoryInfo(nullptr), Results::kSuccess);

  // The cast chooses among the registerClass overloads; a bare nullptr would fit more than one
  // record type.
  EXPECT_FALSE(
      factory->registerClass(static_cast<const ClassInformation*>(nullptr), createProbe, nullptr));
  EXPECT_FALSE(factory->registerClass(&info, nullptr, nullptr));
}

TEST_F(PluginFactory, EntriesGrowPastTheirFirstTen) {
  for (uint32_t i = 0; i < 25; ++i) {
    // Counting from 1 gives the ids 1 to 25, which is why the look-up below asks for 25 as the
    // last.
    const ClassInformation info = basic(FUID(i + 1, 0, 0, 0), "many");
    ASSERT_TRUE(factory->registerClass(&info, createProbe, nullptr));
  }
  factory->mark();
  EXPECT_EQ(factory->countClasses(), 25);
  EXPECT_TRUE(factory->isClassRegistered(FUID(25, 0, 0, 0)));
  // Removal has to empty the look-up by id as well as the count.
  factory->removeAllClasses();
  EXPECT_EQ(factory->countClasses(), 0);
  EXPECT_FALSE(factory->isClassRegistered(FUID(1, 0, 0, 0)));
}

TEST_F(PluginFactory, CreationFailuresLeaveNothingBehind) {
  const ClassInformation a = basic(kClassA, "A");
  const ClassInformation b = basic(kClassB, "B");
  factory->registerClass(&a, createProbe, nullptr);
  factory->registerClass(&b, createNothing, nullptr);
  const FUID unknown{9, 9, 9, 9};
  struct Case {
    const char* what;
    const FUID* classId;
    const FUID* iid;
    // How many probes must have been deleted: 0 where no object came into being, 1 where one was
    // created but could not give the interface. In that second case the factory has to drop the
    // object itself, since the caller gets no pointer to release.
    int deleted;
  };
  const Case cases[] = {
      {"class not registered", &unknown, &FUnknown::iid, 0},
      {"create gives nothing", &kClassB, &FUnknown::iid, 0},
      {"interface not answered", &kClassA, &unknown, 1},
      {"no interface id", &kClassA, nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Probe::deleted = 0;
    // Starts out pointing at something, so a null afterwards proves that the failed call cleared
    // it.
    void* out = &Probe::deleted;
    EXPECT_EQ(factory->createInstance(c.classId->data(), c.iid ? c.iid->data() : nullptr, &out),
              Results::kNoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(Probe::deleted, c.deleted);
  }
  Probe::deleted = 0;
  // With nowhere to store the object, the call is refused as a bad argument, and the tally below
  // shows that no probe was created and thrown away. The same answer comes back when the class id
  // is null too.
  EXPECT_EQ(factory->createInstance(kClassA.data(), FUnknown::iid.data(), nullptr),
            Results::kInvalidArgument);
  EXPECT_EQ(factory->createInstance(nullptr, FUnknown::iid.data(), nullptr),
            Results::kInvalidArgument);
  EXPECT_EQ(Probe::deleted, 0);

  void* out = nullptr;
  ASSERT_EQ(factory->createInstance(kClassA.data(), IDependent::iid.data(), &out),
            Results::kSuccess);
  // The caller is left with the only reference. The probe starts at one and the query makes it
  // two, so the factory must have given back the one from creation.
  EXPECT_EQ(static_cast<IDependent*>(out)->release(), 0u);
  EXPECT_EQ(Probe::deleted, 1);
}

// A host context: answers IHostContext when asked to, with a fixed mode.
class HostContext final : public FObject, public IHostContext {
 public:
  HostContext(bool answers, bool second) : answers_(answers), second_(second) {}
  // FObject does not know the IHostContext id, so that one is answered here, with a reference
  // added before the pointer goes out. Other ids, and a context told not to answer, go on to the
  // base.
  Result queryInterface(const uint8_t* iid, void** object) override {
    if (answers_ && IHostContext::iid.matches(iid)) {
      addRef();
      *object = static_cast<IHostContext*>(this);
      return Results::kSuccess;
    }
    return FObject::queryInterface(iid, object);
  }
  // Both bases declare the counting methods, so they are defined here and sent to FObject.
  // References taken through either interface then share one count.
  uint32_t addRef() override { return FObject::addRef(); }
  uint32_t release() override { return FObject::release(); }
  Result hostSlot3() override { return 0; }
  Result hostSlot4() override { return 0; }
  Result hostSlot5() override { return 0; }
  Result hostSlot6() override { return 0; }
  bool isSecondMode() override { return second_; }

 private:
  bool answers_;
  bool second_;
};

TEST_F(PluginFactory, HostContextSetsTheHostMode) {
  const ClassInformation info = basic(kClassA, "A");
  factory->registerClass(&info, createProbe, nullptr);
  // The rows run in order on one factory and build on each other: the last expects the second mode
  // only because the row before it set that mode. The class is registered but not marked, so it
  // counts in the first mode and not in the second.
  struct Case {
    const char* what;
    bool answers;
    bool second;
    int32_t mode;
    int32_t classes;
  };
  const Case cases[] = {
      {"first mode", true, false, CPluginFactory::kHostModeFirst, 1},
      {"second mode", true, true, CPluginFactory::kHostModeSecond, 0},
      {"no answer keeps the mode", false, false, CPluginFactory::kHostModeSecond, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostContext context(c.answers, c.second);
    // Succeeds even when the context does not answer the query; the mode then simply stays as it
    // was.
    EXPECT_EQ(factory->setHostContext(static_cast<IDependent*>(&context)), Results::kSuccess);
    EXPECT_EQ(factory->hostMode(), c.mode);
    EXPECT_EQ(factory->countClasses(), c.classes);
    // An answer of 2 means the count stood at one, so the factory had let go of the context. It
    // has to, because the context goes out of scope at the end of this pass.
    EXPECT_EQ(context.addRef(), 2u) << "the factory kept a reference";
    context.release();
  }
  EXPECT_EQ(factory->setHostContext(nullptr), Results::kInvalidArgument);
  EXPECT_EQ(factory->hostMode(), CPluginFactory::kHostModeSecond);
  // Marking the registered class makes it count in the second mode as well, so the total rises
  // from 0 to 1.
  factory->mark();
  EXPECT_EQ(factory->countClasses(), 1);
}

TEST_F(PluginFactory, AnswersItsInterfacesAndDiesAtTheLastRelease) {
  // Building a factory makes it the current one, and its last release clears that again, as the
  // end of this test checks.
  EXPECT_EQ(CPluginFactory::current(), factory);
  for (const FUID* id :
       {&FUnknown::iid, &IPluginFactory::iid, &IPluginFactory2::iid, &IPluginFactory3::iid}) {
    void* out = nullptr;
    EXPECT_EQ(factory->queryInterface(id->data(), &out), Results::kSuccess);
    EXPECT_EQ(out, static_cast<IPluginFactory3*>(factory));
  }
  void* out = factory;
  // The factory does not answer to FObject's id, although it too counts its references.
  EXPECT_EQ(factory->queryInterface(FObject::iid.data(), &out), Results::kNoInterface);
  EXPECT_EQ(out, nullptr);
  // A null place for the answer is an invalid argument here, whereas FObject's query answers
  // kNoInterface to the same call.
  EXPECT_EQ(factory->queryInterface(FUnknown::iid.data(), nullptr), Results::kInvalidArgument);
  // The fixture's reference and the four from the queries make five, so this answers 4, the loop
  // leaves one, and the release after it ends the factory.
  EXPECT_EQ(factory->release(), 4u);
  for (int i = 0; i < 3; ++i) factory->release();
  EXPECT_EQ(factory->release(), 0u);
  // Stops TearDown from releasing a factory that is already gone.
  factory = nullptr;
  EXPECT_EQ(CPluginFactory::current(), nullptr);
}

TEST(GetPluginFactory, OneFactoryUntilItsLastRelease) {
  IPluginFactory* first = GetPluginFactory();
  IPluginFactory* second = GetPluginFactory();
  EXPECT_EQ(first, second);
  // The second call added a reference to the same factory, so both callers have to release.
  EXPECT_EQ(first->release(), 1u);
  EXPECT_EQ(second->release(), 0u);
  EXPECT_EQ(CPluginFactory::current(), nullptr);

  IPluginFactory* again = GetPluginFactory();
  EXPECT_EQ(CPluginFactory::current(), again);
  // The factory made after the first one ended already holds its class, without any registration
  // by the test.
  EXPECT_EQ(again->countClasses(), 1);
  EXPECT_EQ(again->addRef(), 2u);
  again->release();
  EXPECT_EQ(again->release(), 0u);
}

}  // namespace
