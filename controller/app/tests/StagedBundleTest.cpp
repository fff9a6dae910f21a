// The application bundle of the stage tree, read as the platform reads a
// bundle: its identity, its executable, the model plug-ins in its built-in
// plug-ins folder where the device layer loads them, and the shipped presets
// where the preset store finds them from the executable's folder.

#include <CoreFoundation/CoreFoundation.h>
#include <PlatformRoot/SimulatedRoot.h>
#include <VelmorDeviceIds.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <string>

#include "GmUtility.h"
#include "TemporaryRoot.h"

namespace {

const QString kBundle = QStringLiteral(QKCONTROLLER_BUNDLE_DIR);

QString pathOf(CFURLRef url) {
  char path[4096] = {};
  const bool ok = url != nullptr && CFURLGetFileSystemRepresentation(
                                        url, true, reinterpret_cast<UInt8*>(path), sizeof path);
  if (url != nullptr) CFRelease(url);
  return ok ? QDir::cleanPath(QString::fromUtf8(path)) : QString();
}

QString text(CFStringRef string) {
  char buffer[512] = {};
  return string != nullptr &&
                 CFStringGetCString(string, buffer, sizeof buffer, kCFStringEncodingUTF8)
             ? QString::fromUtf8(buffer)
             : QString();
}

CFBundleRef openBundle(const QString& path) {
  CFURLRef url = folderURL(path.toStdString());
  CFBundleRef bundle = CFBundleCreate(kCFAllocatorDefault, url);
  CFRelease(url);
  return bundle;
}

TEST(StagedBundle, IsTheApplicationWithItsExecutable) {
  CFBundleRef bundle = openBundle(kBundle);
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(text(CFBundleGetIdentifier(bundle)), "com.velmor.VelmorQKController");
  const QString executable = pathOf(CFBundleCopyExecutableURL(bundle));
  EXPECT_EQ(executable, kBundle + "/Contents/MacOS/Velmor QK Controller");
  EXPECT_TRUE(QFileInfo(executable).isExecutable());
  CFRelease(bundle);
}

TEST(StagedBundle, HoldsBothModelPlugInsInItsBuiltInPlugInsFolder) {
  CFBundleRef bundle = openBundle(kBundle);
  ASSERT_NE(bundle, nullptr);
  const QString plugIns = pathOf(CFBundleCopyBuiltInPlugInsURL(bundle));
  CFRelease(bundle);
  for (const char* model : {"QK10", "QK20"}) {
    CFBundleRef plugIn = openBundle(plugIns + "/MemAPI_" + model + ".plugin");
    ASSERT_NE(plugIn, nullptr) << model;
    EXPECT_EQ(text(CFBundleGetIdentifier(plugIn)), QString("com.velmor.MemAPI_") + model);
    EXPECT_TRUE(QFileInfo(pathOf(CFBundleCopyExecutableURL(plugIn))).isFile()) << model;
    CFRelease(plugIn);
  }
}

TEST(StagedBundle, KeepsTheShippedPresetsInResourcesBesideTheExecutablesFolder) {
  // The executable's folder is "MacOS": the presets are in ../Resources/Presets.
  const QDir presets(kBundle + "/Contents/MacOS/../Resources/Presets");
  EXPECT_EQ(presets.entryList(QDir::Dirs | QDir::NoDotAndDotDot),
            QStringList({"01 Game Effect", "01 Mic Effect", "01 Mic Input", "01 Monitor EQ"}));
}

// The stage tree holds the driver preferences a real installation writes,
// so the home page's driver version line shows.
TEST(StagedBundle, HoldsTheDriversPreferences) {
  const std::string before = platform::simulatedRoot();
  platform::setSimulatedRoot(VELMOR_STAGE_DIR);
  EXPECT_EQ(GmUtility::instance()->driverVersion().toString(),
            QStringLiteral(VELMOR_PROJECT_VERSION));
  const CFStringRef domain = CFSTR(VELMOR_DRIVER_PREFERENCES_DOMAIN);
  CFPropertyListRef year = CFPreferencesCopyAppValue(CFSTR("CopyrightYear"), domain);
  ASSERT_NE(year, nullptr);
  ASSERT_EQ(CFGetTypeID(year), CFStringGetTypeID());
  EXPECT_EQ(text(static_cast<CFStringRef>(year)).size(), 4);
  CFRelease(year);
  platform::setSimulatedRoot(before);
}

}  // namespace
