#include <gtest/gtest.h>

#include <QJSEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <memory>

#include "PackedRealArray.h"
#include "PackedRealArrayProvider.h"
#include "QuickToolkit.h"
#include "WithApplication.h"

namespace {

using QuickToolkit::PackedRealArray;
using QuickToolkit::PackedRealArrayProvider;
using PackedRealArrayTest = WithCoreApplication;

struct UnpackCase {
  int start, end;
  QList<qreal> expected;
};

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
  array.data().fill(9.0, 10);
  const QList<qreal> given{1.5, 2.5};
  array.pack(given);
  EXPECT_EQ(array.unpack(), given);
  EXPECT_EQ(array.size(), 2);
  EXPECT_EQ(array.property("length").toInt(), 2);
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
    const qreal value = i * 0.37 - 100.0 + 1e-9 * i;
    numbers.append(value);
    elementWise.append(value);
  }
  PackedRealArray packed(numbers, nullptr);
  QuickToolkit::registerTypesInQml();
  QQmlEngine engine;
  engine.rootContext()->setContextProperty("packed", &packed);
  engine.rootContext()->setContextProperty("elementWise", elementWise);
  QQmlComponent component(&engine);
  component.setData(
      "import QtQml 2.15\n"
      "import QuickToolkit 1.0\n"
      "QtObject {\n"
      "  function same(a, b) {\n"
      "    if (a.length !== b.length) return false\n"
      "    for (var i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false\n"
      "    return true\n"
      "  }\n"
      "  property bool whole: same(packed.unpack(), elementWise)\n"
      "  property bool part: same(packed.unpack(10, 20), elementWise.slice(10, 20))\n"
      "  property int length: packed.length\n"
      "  property var made: NewPackedRealArray.fromArray(elementWise)\n"
      "  property bool remade: same(made.unpack(), elementWise)\n"
      "  property var zeros: NewPackedRealArray.fromSize(3).unpack()\n"
      "}\n",
      QUrl("qrc:/Probe.qml"));
  std::unique_ptr<QObject> probe(component.create());
  ASSERT_NE(probe, nullptr) << component.errorString().toStdString();
  EXPECT_TRUE(probe->property("whole").toBool());
  EXPECT_TRUE(probe->property("part").toBool());
  EXPECT_EQ(probe->property("length").toInt(), 1000);
  EXPECT_TRUE(probe->property("remade").toBool());
  EXPECT_EQ(probe->property("zeros").toList(), (QVariantList{0.0, 0.0, 0.0}));
  QObject* made = probe->property("made").value<QObject*>();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(QQmlEngine::objectOwnership(made), QQmlEngine::JavaScriptOwnership);
}

}  // namespace
