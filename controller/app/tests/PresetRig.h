#pragma once
// The preset store over the simulated computer's root: the vendor and user
// preset trees emptied around each test, preset files written where a test
// wants them by the file writers, and the bridge that the writers need.

#include <GmMBDFPreset.h>
#include <GmPreset.h>
#include <PlatformRoot/SimulatedRoot.h>

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QVariantMap>

#include "BridgeRig.h"

namespace apptest {

inline constexpr const char* kMicInputPath = "/Velmor/QK/Presets/01 Mic Input";
inline constexpr const char* kMicEffectPath = "/Velmor/QK/Presets/01 Mic Effect";
inline constexpr const char* kGameEffectPath = "/Velmor/QK/Presets/01 Game Effect";
inline constexpr const char* kMonitorEqPath = "/Velmor/QK/Presets/01 Monitor EQ";

inline QString hostFolder(const std::string& systemPath) {
  return QString::fromStdString(platform::hostPath(systemPath));
}

// A category folder below the vendor or the user root.
inline QString vendorFolder(const char* category) {
  return hostFolder(std::string("/Library/Application Support") + category);
}
inline QString userFolder(const char* category) {
  return hostFolder(std::string("~/Library/Application Support") + category);
}

// One field of each list entry, in list order.
inline QStringList fieldOf(const QList<QVariant>& list, const char* key) {
  QStringList out;
  for (const QVariant& entry : list) out.append(entry.toMap().value(key).toString());
  return out;
}

// The display names of a folder's preset files, in file-name order.
inline QStringList namesIn(const QString& folder) {
  QStringList names;
  for (const QString& file : QDir(folder).entryList({"*.qkpreset"}, QDir::Files, QDir::Name)) {
    QString name;
    GmMBDFPreset::friendlyName(QDir(folder).filePath(file), name, false);
    names.append(name);
  }
  return names;
}

class PresetStoreTest : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    clearTrees();
  }
  void TearDown() override {
    clearTrees();
    GmPreset::setExecutableFolderForTesting(QString());
    BridgeTest::TearDown();
  }

  // A preset file of the folder named file (its UUID is the file's base
  // name), created with its folder.
  QString write(const QString& folder, const QString& file, const QString& name, int attribute = 2,
                const QString& effect = "MIC INPUT", QByteArray data = "device bytes") {
    QDir().mkpath(folder);
    const QString path = folder + "/" + file;
    EXPECT_TRUE(GmMBDFPreset::saveCustomPreset(path, name, effect, data, attribute, 0))
        << path.toStdString();
    return path;
  }

  GmPreset& store = *GmPreset::instance();

 private:
  static void clearTrees() {
    QDir(hostFolder("/Library/Application Support/Velmor")).removeRecursively();
    QDir(hostFolder("~/Library/Application Support/Velmor")).removeRecursively();
  }
};

}  // namespace apptest
