// Writes the presets the application ships: the factory presets into a vendor
// root and the user presets ("Custom", "Custom 1", "Custom 2") into the
// application's own preset folder, each a category folder below
// "Velmor/QK/Presets". The device bytes are the model plug-in's defaults with
// the preset's name parameter set and, for a factory preset, one setting of
// its own, so the preset that reached a mixer can be told from the others.
//
// usage: qkpreset-writer <model plug-in name> <vendor root> <application preset folder>
//
// The application's folder holds the category folders themselves: the first
// start copies it into the user's "Velmor/QK/Presets".
//
// Run at build time. The files are named by name-based UUIDs of their folder
// and display name: a rebuild rewrites the same files instead of adding new
// ones beside them, and every build lists the presets in the same order.

#include <GmMBDFPreset.h>
#include <ModelLib/IMemAPI.h>
#include <ModelLib/IModelInfo.h>
#include <ParameterModelBridge.h>

#include <QCoreApplication>
#include <QDir>
#include <QUuid>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ModelPlugIn.h"

namespace {

constexpr char kCategoryRoot[] = "Velmor/QK/Presets";
constexpr int kFactoryAttribute = 1;
constexpr int kUserAttribute = 2;

enum class Area { MicEq, Voice, GameEffect, MonitorEq };

struct AreaInfo {
  const char* folder;
  const char* effectName;
  const char* nameKey;
  // The setting that tells one factory preset of the area from another.
  const char* settingKey;
};

AreaInfo infoOf(Area area) {
  switch (area) {
    case Area::MicEq:
      return {"01 Mic Input", "MIC INPUT", "mic_eq_name", "mic_eq_v2_1_G"};
    case Area::Voice:
      return {"01 Mic Effect", "MIC EFFECT", "pre_vic_name", "vic_rev_wet"};
    case Area::GameEffect:
      return {"01 Game Effect", "GAME EFFECT", "game_fx_name", "game_eq_v2_1_G"};
    case Area::MonitorEq:
      return {"01 Monitor EQ", "MONITOR EQ", "mon_eq_name", "monitor_eq_v2_1_G"};
  }
  std::abort();
}

struct Preset {
  Area area;
  const char* name;
  // The value of the area's setting; none for the user presets, which carry
  // the defaults.
  int setting;
  // The voice preset block; 0 elsewhere.
  uint16_t block = 0;
};

constexpr int kDefault = -1;

const Preset kFactoryPresets[] = {
    {Area::MicEq, "Headset Mic.", 190},
    {Area::MicEq, "Dynamic Mic.", 200},
    {Area::MicEq, "Condenser Mic.", 210},
    {Area::Voice, "Soprano voice", 10},
    {Area::Voice, "Alto voice", 20},
    {Area::Voice, "Tenor voice", 30},
    {Area::Voice, "Bass voice", 40},
    {Area::Voice, "Radio voice", 50},
    {Area::Voice, "Sing", 60},
    {Area::GameEffect, "Engage-M", 190},
    {Area::GameEffect, "Engage-C", 200},
    {Area::GameEffect, "Engage-R", 210},
    {Area::GameEffect, "Search", 220},
    {Area::GameEffect, "Dramatic", 230},
    {Area::GameEffect, "Immersive", 240},
    {Area::GameEffect, "Arena", 250},
    {Area::GameEffect, "Music", 260},
    {Area::GameEffect, "Relax", 270},
    {Area::MonitorEq, "Gaming Headphones", 190},
    {Area::MonitorEq, "Headphones", 200},
    {Area::MonitorEq, "Earphones", 210},
    {Area::MonitorEq, "Studio Reference", 220},
};

const Preset kUserPresets[] = {
    {Area::MicEq, "Custom", kDefault},
    {Area::Voice, "Custom 1", kDefault, 0},
    {Area::Voice, "Custom 2", kDefault, 1},
};

// The model plug-in's parameter memory: its defaults, changed without a
// device, and its chunk bytes of one area.
class ModelMemory {
 public:
  explicit ModelMemory(IMemAPI& mem) : mem_(mem) {
    LPVOID answer = nullptr;
    if (mem_.QueryInterface(IModelInfo::kInterfaceID.cfBytes(), &answer) == S_OK)
      info_ = static_cast<IModelInfo*>(answer);
  }
  ~ModelMemory() {
    if (info_ != nullptr) info_->Release();
  }
  ModelMemory(const ModelMemory&) = delete;
  ModelMemory& operator=(const ModelMemory&) = delete;

  bool set(const char* key, uint16_t channel, int32_t value, uint16_t index = 0) {
    uint16_t at = 0, id = 0, count = 0;
    return info_ != nullptr && info_->GetPrmIndex(&at, key) && info_->GetPrmData(&id, &count, at) &&
           mem_.SetPrm(id, channel, value, index, 0, false) == S_OK;
  }

  // The name parameter as a mixer holds it: the attribute, then the name.
  bool setName(const char* key, uint16_t channel, int attribute, const char* name) {
    if (!set(key, channel, attribute)) return false;
    const size_t length = std::strlen(name);
    for (size_t i = 0; i <= length; ++i)
      if (!set(key, channel, static_cast<unsigned char>(name[i]), uint16_t(i + 1))) return false;
    return true;
  }

  QByteArray chunk(Area area, uint16_t block) {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    HRESULT result = E_FAIL;
    switch (area) {
      case Area::MicEq:
        result = mem_.GetMicEqData(&data, &size);
        break;
      case Area::Voice:
        result = mem_.GetPresetVoiceData(&data, &size, block);
        break;
      case Area::GameEffect:
        result = mem_.GetGameEffectData(&data, &size, block);
        break;
      case Area::MonitorEq:
        result = mem_.GetMonitorEqData(&data, &size);
        break;
    }
    QByteArray bytes;
    if (result == S_OK && data != nullptr) bytes = QByteArray(reinterpret_cast<char*>(data), size);
    std::free(data);
    return bytes;
  }

 private:
  IMemAPI& mem_;
  IModelInfo* info_ = nullptr;
};

bool writePreset(IMemAPI& fresh, const QString& presets, const Preset& preset, int attribute) {
  const AreaInfo area = infoOf(preset.area);
  ModelMemory memory(fresh);
  bool ok = memory.setName(area.nameKey, preset.block, attribute, preset.name);
  if (preset.setting != kDefault)
    ok = ok && memory.set(area.settingKey, preset.block, preset.setting);
  QByteArray bytes = memory.chunk(preset.area, preset.block);
  const QString folder = presets + "/" + area.folder;
  const QString file = QUuid::createUuidV5(QUuid(), QString(area.folder) + "/" + preset.name)
                           .toString(QUuid::WithoutBraces);
  ok = ok && !bytes.isEmpty() &&
       GmMBDFPreset::saveCustomPreset(folder + "/" + file + ".qkpreset", preset.name,
                                      area.effectName, bytes, attribute, 0);
  if (!ok)
    std::fprintf(stderr, "qkpreset-writer: cannot write %s into %s\n", preset.name,
                 qPrintable(folder));
  return ok;
}

// The four category folders below presets, made anew (those without a
// preset too, as the preset store expects them all); each preset starts from the
// plug-in's defaults, in a parameter memory of its own.
template <size_t N>
bool writeAll(const ModelPlugIn& plugIn, const QString& presets, const Preset (&table)[N],
              int attribute) {
  if (!QDir(presets).removeRecursively()) return false;
  for (Area area : {Area::MicEq, Area::Voice, Area::GameEffect, Area::MonitorEq})
    if (!QDir().mkpath(presets + "/" + infoOf(area).folder)) return false;
  for (const Preset& preset : table) {
    IMemAPI* mem = plugIn.newInstance();
    const bool ok =
        mem != nullptr && mem->Create() == S_OK && writePreset(*mem, presets, preset, attribute);
    if (mem != nullptr) mem->Release();
    if (!ok) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: %s <model plug-in name> <vendor root> <application preset folder>\n",
                 argv[0]);
    return 2;
  }
  QCoreApplication application(argc, argv);
  // The preset writers take the product and versions from the bridge; with no
  // device bound they write none, as no device made these presets.
  ParameterModelBridge bridge;
  bridge.setAppVersion(QStringLiteral(QKCONTROLLER_VERSION));
  const ModelPlugIn plugIn(argv[1]);
  if (!plugIn.loaded()) {
    std::fprintf(stderr, "qkpreset-writer: cannot load the model plug-in %s\n", argv[1]);
    return 1;
  }
  const QString vendorPresets = QString::fromLocal8Bit(argv[2]) + "/" + kCategoryRoot;
  const bool ok = writeAll(plugIn, vendorPresets, kFactoryPresets, kFactoryAttribute) &&
                  writeAll(plugIn, QString::fromLocal8Bit(argv[3]), kUserPresets, kUserAttribute);
  return ok ? 0 : 1;
}
