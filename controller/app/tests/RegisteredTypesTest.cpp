// Every type the application registers for its QML, as a QML engine makes
// it: each creatable type is created under its module's name, and each
// singleton is one object of its class, the same in every engine, that no
// engine deletes. The registrations are recorded as the registration makes
// them (through the linker, which hands the registry's entry point to the
// recorder first), so a type added there is checked without being named here.

#include <ApplicationQmlTypes.h>
#include <GmHdmiInfo.h>
#include <GmUtility.h>
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Registered {
  bool singleton;
  QString uri;
  QString name;
  const QMetaObject* metaObject;
};

bool g_recording = false;
std::vector<Registered> g_registered;

// The registration order the application keeps: the framework module's four,
// then its own module's.
const char* const kOrder[] = {"VXParameterAccessor", "VXParamID",        "VXMeterDataAccessor",
                              "VXMeterID",           "FileAccessor",     "FunctionAccessor",
                              "PresetNameAccessor",  "PresetNameID",     "ParameterModelBridge",
                              "ProductID",           "StreamDeckServer", "GmPreset",
                              "GmHdmiInfo",          "GmUtility"};

}  // namespace

extern "C" int __real__ZN11QQmlPrivate11qmlregisterENS_16RegistrationTypeEPv(
    QQmlPrivate::RegistrationType type, void* data);

extern "C" int __wrap__ZN11QQmlPrivate11qmlregisterENS_16RegistrationTypeEPv(
    QQmlPrivate::RegistrationType type, void* data) {
  if (g_recording && type == QQmlPrivate::TypeRegistration) {
    const auto* registered = static_cast<const QQmlPrivate::RegisterType*>(data);
    g_registered.push_back(
        {false, registered->uri, registered->elementName, registered->metaObject});
  } else if (g_recording && type == QQmlPrivate::SingletonRegistration) {
    const auto* registered = static_cast<const QQmlPrivate::RegisterSingletonType*>(data);
    g_registered.push_back(
        {true, registered->uri, registered->typeName, registered->instanceMetaObject});
  }
  return __real__ZN11QQmlPrivate11qmlregisterENS_16RegistrationTypeEPv(type, data);
}

namespace {

QObject* singletonIn(QQmlEngine& engine, const Registered& type) {
  const int id = qmlTypeId(type.uri.toUtf8().constData(), 1, 0, type.name.toUtf8().constData());
  return engine.singletonInstance<QObject*>(id);
}

TEST(RegisteredTypes, AreTheApplicationsInItsOrder) {
  ASSERT_FALSE(g_registered.empty());
  const auto* next = std::begin(kOrder);
  for (const Registered& type : g_registered) {
    next = std::find(next, std::end(kOrder), type.name.toStdString());
    ASSERT_NE(next, std::end(kOrder)) << type.name.toStdString() << " out of order or unknown";
    EXPECT_EQ(type.uri, std::distance(std::begin(kOrder), next) < 4 ? "vxframework" : "vqkapp");
    EXPECT_EQ(type.singleton, std::string(*next).starts_with("Gm"));
  }
}

TEST(RegisteredTypes, EachCreatableTypeIsMadeByAnEngineUnderItsModulesName) {
  QQmlEngine engine;
  for (const Registered& type : g_registered) {
    if (type.singleton) continue;
    SCOPED_TRACE(type.name.toStdString());
    QQmlComponent component(&engine);
    component.setData(("import " + type.uri + " 1.0\n" + type.name + " {}\n").toUtf8(), QUrl());
    std::unique_ptr<QObject> made(component.create());
    ASSERT_NE(made, nullptr) << component.errorString().toStdString();
    EXPECT_NE(type.metaObject->cast(made.get()), nullptr);
  }
}

TEST(RegisteredTypes, EachSingletonIsOneObjectOfItsClassThatNoEngineDeletes) {
  for (const Registered& type : g_registered) {
    if (!type.singleton) continue;
    SCOPED_TRACE(type.name.toStdString());
    auto first = std::make_unique<QQmlEngine>();
    auto second = std::make_unique<QQmlEngine>();
    QPointer<QObject> one = singletonIn(*first, type);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(singletonIn(*second, type), one.data());
    EXPECT_NE(type.metaObject->cast(one.data()), nullptr);
    EXPECT_EQ(QQmlEngine::objectOwnership(one.data()), QQmlEngine::CppOwnership);
    first.reset();
    second.reset();
    EXPECT_NE(one, nullptr);
  }
}

TEST(RegisteredTypes, TheSingletonsAreTheirClassesInstances) {
  QQmlEngine engine;
  const std::pair<const char*, QObject*> known[] = {{"GmHdmiInfo", GmHdmiInfo::instance()},
                                                    {"GmUtility", GmUtility::instance()}};
  for (const auto& [name, instance] : known) {
    const auto found = std::find_if(g_registered.begin(), g_registered.end(),
                                    [&](const Registered& type) { return type.name == name; });
    ASSERT_NE(found, g_registered.end()) << name;
    EXPECT_EQ(singletonIn(engine, *found), instance) << name;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Registered as the application's main registers them: before the
  // application object exists.
  g_recording = true;
  registerApplicationQmlTypes();
  g_recording = false;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
