/*
 * Checks that two QML modules offer their types, singletons and enumerations to scripts as the
 * application sets them up. The fixture registers both modules against one engine, and evaluate()
 * turns a QML expression into a C++ value by compiling a tiny component around it. The objects
 * made that way are kept until teardown, since a returned pointer may refer to something they own.
 * The tests compare class names, object identity, registration order and enumeration numbers
 * through that path.
 */
#include <gtest/gtest.h>

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <memory>
#include <vector>

#include "QuickToolkit.h"
#include "VXFramework.h"
#include "VXScreen.h"
#include "WithGuiApplication.h"

namespace {

// Both modules registered as the application does it, in one engine.
class VXFrameworkModuleTest : public WithGuiApplication {
 protected:
  // The base class goes first because initialize() is handed qGuiApp, which needs a running
  // application object.
  void SetUp() override {
    WithGuiApplication::SetUp();
    QuickToolkit::registerTypesInQml();
    engine_ = std::make_unique<QQmlApplicationEngine>();
    VXFramework::initialize(qGuiApp, engine_.get(), QUrl("qrc:/main.qml"));
  }
  // Takes things down in reverse: objects before the engine that made them, and the engine before
  // the application it was initialized with.
  void TearDown() override {
    probes_.clear();
    engine_.reset();
    WithGuiApplication::TearDown();
  }

  // The value of expression in an object of a component importing both modules.
  QVariant evaluate(QQmlEngine& engine, const QString& expression) {
    QQmlComponent component(&engine);
    // The expression is pasted in as a property initializer, so evaluate("VXScreen") compiles
    // "property var value: VXScreen". The source comes from memory, and the URL only names it in
    // error messages and as a base for relative paths.
    component.setData(("import QtQml 2.15\nimport vxframework 1.0\nimport QuickToolkit 1.0\n"
                       "QtObject { property var value: " +
                       expression + " }\n")
                          .toUtf8(),
                      QUrl("qrc:/Probe.qml"));
    QObject* object = component.create();
    // A compile or creation error is reported here with the component's own text, and the caller
    // gets an invalid QVariant, which later reads as a null object or 0.
    EXPECT_NE(object, nullptr) << expression.toStdString() << ": "
                               << component.errorString().toStdString();
    if (object == nullptr) return {};
    // Kept for the test: what the value names may be its child.
    probes_.emplace_back(object);
    return object->property("value");
  }
  QVariant evaluate(const QString& expression) { return evaluate(*engine_, expression); }

  std::unique_ptr<QQmlApplicationEngine> engine_;
  std::vector<std::unique_ptr<QObject>> probes_;
};

// Pairs the name used in QML with the C++ class name from the meta-object, which includes the
// namespace for the toolkit types.
struct Creatable {
  const char* qmlName;
  const char* className;
};

TEST_F(VXFrameworkModuleTest, EveryCreatableTypeOfBothModulesIsMadeByName) {
  const Creatable types[] = {
      {"VXDeviceList", "VXDeviceList"},
      {"VXDevice", "VXDevice"},
      {"VXDeviceEventID", "VXDeviceEventID"},
      {"VXFirmwareUpdater", "VXFirmwareUpdater"},
      {"VXCompGraphCalc", "VXCompGraphCalc"},
      {"VXEQGraphCalc", "VXEQGraphCalc"},
      {"VXSystemEvent", "VXSystemEvent"},
      {"VXLanguageSelector", "VXLanguageSelector"},
      {"PackedRealArray", "QuickToolkit::PackedRealArray"},
      {"QuickProcess", "QuickToolkit::QuickProcess"},
      {"QuickWindowProperties", "QuickToolkit::QuickWindowProperties"},
  };
  for (const Creatable& type : types) {
    SCOPED_TRACE(type.qmlName);
    // An object literal is a valid initializer for a var property, so "VXDevice {}" makes a new
    // VXDevice and stores it as the value.
    const QString expression = QStringLiteral("%1 {}").arg(type.qmlName);
    QObject* object = evaluate(expression).value<QObject*>();
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->metaObject()->className(), type.className);
  }
}

TEST_F(VXFrameworkModuleTest, EverySingletonOfBothModulesIsReachable) {
  EXPECT_EQ(evaluate("VXScreen").value<QObject*>(), g_pVXScreen.data());
  // As a child of the engine, the screen is deleted together with it when the fixture resets the
  // engine.
  EXPECT_EQ(g_pVXScreen->parent(), engine_.get());
  const Creatable singletons[] = {
      {"QuickConcurrent", "QuickToolkit::QuickConcurrent"},
      {"NewPackedRealArray", "QuickToolkit::PackedRealArrayProvider"},
      {"NewPath", "QuickToolkit::QuickPathProvider"},
      {"QuickApplication", "QuickToolkit::QuickApplication"},
  };
  for (const Creatable& singleton : singletons) {
    SCOPED_TRACE(singleton.qmlName);
    QObject* object = evaluate(singleton.qmlName).value<QObject*>();
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->metaObject()->className(), singleton.className);
  }
}

// Type ids are handed out in registration order.
TEST_F(VXFrameworkModuleTest, EachModuleRegistersItsTypesInItsOwnOrder) {
  const std::pair<const char*, std::vector<const char*>> modules[] = {
      {"vxframework",
       {"VXDeviceList", "VXDevice", "VXDeviceEventID", "VXFirmwareUpdater", "VXCompGraphCalc",
        "VXEQGraphCalc", "VXSystemEvent", "VXLanguageSelector", "VXScreen"}},
      {"QuickToolkit",
       {"QuickConcurrent", "NewPackedRealArray", "NewPath", "QuickApplication", "PackedRealArray",
        "QuickProcess", "QuickWindowProperties"}},
  };
  for (const auto& [uri, names] : modules) {
    // qmlTypeId() returns -1 for an unknown type, so starting at -1 with a strict comparison also
    // fails when a name, even the first, isn't registered.
    int previous = -1;
    for (const char* name : names) {
      SCOPED_TRACE(name);
      const int id = qmlTypeId(uri, 1, 0, name);
      EXPECT_GT(id, previous);
      previous = id;
    }
  }
}

TEST_F(VXFrameworkModuleTest, QmlReadsTheEnumerationsAsTheirNumbers) {
  const std::pair<const char*, int> values[] = {
      {"VXFirmwareUpdater.UpdateFail", 1},
      {"VXScreen.Landscape", 2},
      {"VXScreen.NumberOFOrientaions", 3},
      {"VXFirmwareUpdater.FetchUnavalable", 2},
      {"VXFirmwareUpdater.DownloadUnavalable", 2},
      {"VXFirmwareUpdater.InvalidUpdateResult", -1},
      {"VXDevice.Connected", 3},
      {"VXDevice.InvalidDeviceStatus", -1},
      {"VXDeviceEventID.NumberOfIDs", 1},
  };
  for (const auto& [expression, number] : values) {
    SCOPED_TRACE(expression);
    // An expression that doesn't resolve converts to 0 here. No expected number in the table is 0,
    // so such a failure can't pass unnoticed.
    EXPECT_EQ(evaluate(expression).toInt(), number);
  }
}

// No USB driver in this process: the mixer implementation finds no product
// and so no update data.
TEST_F(VXFrameworkModuleTest, TheUpdaterMadeByQmlGetsTheMixerImplementation) {
  // A function called on the spot lets one expression set the id first and then read six
  // properties into an array, in the order of the list compared below.
  const QVariantList read =
      evaluate(
          "(function(u) { u.deviceID = 'mixer'; return [u.available, u.updating, "
          "u.updateProgress, u.updateSize, u.fetchAvailable, u.updateStatusMessage] })("
          "Qt.createQmlObject('import vxframework 1.0; VXFirmwareUpdater {}', Qt.application))")
          .toList();
  EXPECT_EQ(read, (QVariantList{true, false, 0.0, 0.0, false, "Update data is corrupted."}));
}

TEST_F(VXFrameworkModuleTest, TwoEnginesGetTwoToolkitSingletonsButShareTheScreen) {
  // This engine never went through initialize(), yet it sees both modules because type
  // registration is process-wide. It is also destroyed when the test body ends, earlier than
  // TearDown() would clear the probes.
  QQmlEngine other;
  QObject* mine = evaluate("QuickConcurrent").value<QObject*>();
  QObject* theirs = evaluate(other, "QuickConcurrent").value<QObject*>();
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);
  EXPECT_NE(mine, theirs);
  EXPECT_EQ(evaluate(other, "VXScreen").value<QObject*>(), g_pVXScreen.data());
  probes_.clear();  // before the other engine goes
}

}  // namespace
