/*
 * Checks the packed number array and its provider, first directly from C++ and then through a
 * script engine. Inputs and expected results stand in tables, and SCOPED_TRACE names the failing
 * case.
 */
#include <gtest/gtest.h>

#include <QJSEngine>
#include <memory>

#include "PackedRealArray.h"
#include "PackedRealArrayProvider.h"
#include "WithCoreApplication.h"

namespace {

using QuickToolkit::PackedRealArray;
using QuickToolkit::PackedRealArrayProvider;
using PackedRealArrayTest = WithCoreApplication;

struct UnpackCase {
  int start, end;
  QList<qreal> expected;
};

// With five numbers, 2..100 stops at the last one and gives three, while start 5 equals the size
// and is already outside. Equal or reversed bounds give an empty list.
TEST_F(PackedRealArrayTest, UnpackIsEndExclusiveAndEmptyOutsideTheList) {
  const PackedRealArray array({0.5, 1.5, 2.5, 3.5, 4.5}, nullptr);
  const UnpackCase cases[] = {
      {2, 100, {2.5, 3.5, 4.5}},
      {0, 2, {0.5, 1.5}},
      {4, 5, {4.5}},
      {5, 9, {}},
      {3, 3, {}},
      {4, 2, {}},
      {-1, 3, {}},  // before the list: empty, like any start outside it
  };
  for (const UnpackCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
    EXPECT_EQ(array.unpack(c.start, c.end), c.expected);
  }
  EXPECT_EQ(array.unpack(), (QList<qreal>{0.5, 1.5, 2.5, 3.5, 4.5}));
}

TEST_F(PackedRealArrayTest, PackReplacesTheContentAndSharesTheGivenList) {
  PackedRealArray array;
  // Starts from ten elements, so a pack that only overwrote the front would fail the size checks
  // below.
  array.data().fill(9.0, 10);
  const QList<qreal> given{1.5, 2.5};
  array.pack(given);
  EXPECT_EQ(array.unpack(), given);
  EXPECT_EQ(array.size(), 2);
  EXPECT_EQ(array.property("length").toInt(), 2);
  // constData() does not detach, so equal pointers prove that both implicitly shared lists use one
  // buffer.
  EXPECT_EQ(array.data().constData(), given.constData()) << "a reference, not a copy";
}

TEST_F(PackedRealArrayTest, ProviderMakesParentlessArraysFromAListOrASize) {
  const PackedRealArrayProvider provider;
  const struct {
    int size;
    QList<qreal> expected;
  } sizes[] = {{0, {}}, {3, {0, 0, 0}}, {-2, {}}};
  for (const auto& c : sizes) {
    SCOPED_TRACE(c.size);
    // The made object has no parent, so the test has to delete it.
    std::unique_ptr<QObject> made(provider.fromSize(c.size));
    auto* array = qobject_cast<PackedRealArray*>(made.get());
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->parent(), nullptr);
    EXPECT_EQ(array->unpack(), c.expected);
  }
  std::unique_ptr<QObject> fromList(provider.fromArray({1, 2}));
  EXPECT_EQ(qobject_cast<PackedRealArray*>(fromList.get())->unpack(), (QList<qreal>{1, 2}));
}

// QML reads the packed array as it would the same numbers converted one by
// one from a list of variants.
TEST_F(PackedRealArrayTest, QmlSeesTheSameNumbersAsAnElementWiseConversion) {
  QList<qreal> numbers;
  QVariantList elementWise;
  for (int i = 0; i < 1000; ++i) {
    // For i = 1 this is -99.629999999; a detour through float would round it and fail the script's
    // strict comparison.
    const qreal value = i * 0.37 - 100.0 + 1e-9 * i;
    numbers.append(value);
    elementWise.append(value);
  }
  PackedRealArray packed(numbers, nullptr);
  const PackedRealArrayProvider provider;
  QJSEngine engine;
  // Both objects are on the stack without a parent. Unless marked as C++-owned before newQObject,
  // they would belong to the engine, whose garbage collector could delete them.
  QJSEngine::setObjectOwnership(&packed, QJSEngine::CppOwnership);
  QJSEngine::setObjectOwnership(const_cast<PackedRealArrayProvider*>(&provider),
                                QJSEngine::CppOwnership);
  engine.globalObject().setProperty("packed", engine.newQObject(&packed));
  engine.globalObject().setProperty(
      "NewPackedRealArray", engine.newQObject(const_cast<PackedRealArrayProvider*>(&provider)));
  engine.globalObject().setProperty("elementWise", engine.toScriptValue(elementWise));
  // Works on arrays and array-like lists. The length test comes first, because a shorter first
  // list would otherwise pass.
  const QJSValue same = engine.evaluate(
      "(function (a, b) {\n"
      "  if (a.length !== b.length) return false\n"
      "  for (var i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false\n"
      "  return true\n"
      "})");
  ASSERT_TRUE(same.isCallable());
  engine.globalObject().setProperty("same", same);
  // JavaScript's slice also excludes its end, so both sides of the second check hold the ten
  // numbers at indexes 10 to 19.
  const std::pair<const char*, QVariant> checks[] = {
      {"same(packed.unpack(), elementWise)", true},
      {"same(packed.unpack(10, 20), elementWise.slice(10, 20))", true},
      {"packed.length", 1000},
      {"same(NewPackedRealArray.fromArray(elementWise).unpack(), elementWise)", true},
      {"same(NewPackedRealArray.fromSize(3).unpack(), [0, 0, 0])", true},
  };
  for (const auto& [script, expected] : checks) {
    SCOPED_TRACE(script);
    const QJSValue result = engine.evaluate(script);
    // evaluate() returns a thrown error as a value, so it is ruled out before the comparison.
    ASSERT_FALSE(result.isError()) << result.toString().toStdString();
    EXPECT_EQ(result.toVariant(), expected);
  }
  // Returned from an invokable without parent: the engine owns and collects it.
  QObject* made = engine.evaluate("NewPackedRealArray.fromArray([1])").toQObject();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(QJSEngine::objectOwnership(made), QJSEngine::JavaScriptOwnership);
}

}  // namespace
