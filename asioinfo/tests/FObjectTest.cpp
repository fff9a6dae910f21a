// The reference-counted base: counts, deletion and the interface query.

#include <gtest/gtest.h>

#include "Probe.h"

namespace {

using namespace Quenhardt;

// Checks counting, deletion and queries on the shared base by way of Probe, which adds only a
// tally of deletions. A new object holds one reference, each successful query adds another, and
// the release that reaches zero deletes the object. The tally is static, so tests that read it
// reset it first.
TEST(FObject, LastReleaseDeletesAndAnswersZero) {
  Probe::deleted = 0;
  auto* object = new Probe;
  EXPECT_EQ(object->addRef(), 2u);
  EXPECT_EQ(object->addRef(), 3u);
  EXPECT_EQ(object->release(), 2u);
  EXPECT_EQ(object->release(), 1u);
  EXPECT_EQ(Probe::deleted, 0);
  EXPECT_EQ(object->release(), 0u);
  EXPECT_EQ(Probe::deleted, 1);
}

TEST(FObject, QueryAnswersItsOwnIdsWithAReference) {
  Probe::deleted = 0;
  auto* object = new Probe;
  for (const FUID* id : {&FUnknown::iid, &IDependent::iid, &FObject::iid}) {
    void* answer = nullptr;
    EXPECT_EQ(object->queryInterface(id->data(), &answer), Results::kSuccess);
    EXPECT_EQ(answer, static_cast<IDependent*>(object));
  }
  // One reference from new and three from the queries make four, so this release answers 3 and the
  // three after it finish the object.
  EXPECT_EQ(object->release(), 3u);
  object->release();
  object->release();
  object->release();
  EXPECT_EQ(Probe::deleted, 1);
}

TEST(FObject, UnknownIdsAndNullsAnswerNoInterface) {
  // Lives on the stack, so its count must stay above zero: a last release would try to delete it.
  Probe object;
  const FUID unknown{1, 2, 3, 4};
  void* answer = &object;
  EXPECT_EQ(object.queryInterface(unknown.data(), &answer), Results::kNoInterface);
  EXPECT_EQ(answer, nullptr);
  answer = &object;
  EXPECT_EQ(object.queryInterface(nullptr, &answer), Results::kNoInterface);
  EXPECT_EQ(answer, nullptr);
  EXPECT_EQ(object.queryInterface(FUnknown::iid.data(), nullptr), Results::kNoInterface);
  // An answer of 2 shows that the three refused queries took no reference.
  EXPECT_EQ(object.addRef(), 2u);
  EXPECT_EQ(object.release(), 1u);
}

TEST(FObject, ClassNameAndTypeChecks) {
  Probe object;
  EXPECT_STREQ(object.className(), "FObject");
  EXPECT_TRUE(object.isClass("FObject"));
  EXPECT_TRUE(object.isTypeOf("FObject", true));
  EXPECT_FALSE(object.isTypeOf("fobject", true));
  EXPECT_FALSE(object.isTypeOf(nullptr, true));
  EXPECT_FALSE(object.isClass(nullptr));
}

}  // namespace
