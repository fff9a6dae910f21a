// The presets the build ships, read back as the preset store reads them: the
// factory presets in the stage tree's vendor root and the user presets in the
// application bundle, each in its category folder. Their device bytes are
// recalled by both models' plug-ins: the preset's name reaches the mixer's
// name parameter, and each factory preset leaves the mixer's settings unlike
// any other of its category.

#include <GmMBDFPreset.h>
#include <ModelLib/IMemAPI.h>
#include <ModelLib/IModelInfo.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "ModelPlugIn.h"

namespace {

// Picks which of the plug-in's four data setters Mixer::recall() hands a preset's bytes to. A new
// value needs its own case there, or recall() falls through to false.
enum class Area { MicEq, Voice, GameEffect, MonitorEq };

// The folder name below a preset root, the effect name each file in it has to carry, the setter
// for its bytes, and the key of the mixer parameter that takes the preset's name.
struct Category {
  const char* folder;
  const char* effect;
  Area area;
  const char* nameKey;
};

const Category kMicInput{"01 Mic Input", "MIC INPUT", Area::MicEq, "mic_eq_name"};
const Category kMicEffect{"01 Mic Effect", "MIC EFFECT", Area::Voice, "pre_vic_name"};
const Category kGameEffect{"01 Game Effect", "GAME EFFECT", Area::GameEffect, "game_fx_name"};
const Category kMonitorEq{"01 Monitor EQ", "MONITOR EQ", Area::MonitorEq, "mon_eq_name"};

// What one category folder under one root has to hold: the names are compared as a whole set, so a
// missing preset and an extra one both fail.
struct Shipped {
  std::string folder;
  Category category;
  int attribute;
  std::set<QString> names;
};

const QString kVendorPresets =
    QStringLiteral(VELMOR_STAGE_DIR "/Library/Application Support/Velmor/QK/Presets");
const QString kApplicationPresets = QStringLiteral(QKCONTROLLER_PRESETS_DIR);

// The last two entries have no names: their folders must still exist, but hold no file.
const Shipped kShipped[] = {
    {"vendor", kMicInput, 1, {"Headset Mic.", "Dynamic Mic.", "Condenser Mic."}},
    {"vendor",
     kMicEffect,
     1,
     {"Soprano voice", "Alto voice", "Tenor voice", "Bass voice", "Radio voice", "Sing"}},
    {"vendor",
     kGameEffect,
     1,
     {"Engage-M", "Engage-C", "Engage-R", "Search", "Dramatic", "Immersive", "Arena", "Music",
      "Relax"}},
    {"vendor", kMonitorEq, 1, {"Gaming Headphones", "Headphones", "Earphones", "Studio Reference"}},
    {"application", kMicInput, 2, {"Custom"}},
    {"application", kMicEffect, 2, {"Custom 1", "Custom 2"}},
    {"application", kGameEffect, 2, {}},
    {"application", kMonitorEq, 2, {}},
};

void PrintTo(const Shipped& shipped, std::ostream* out) {
  *out << shipped.folder << " " << shipped.category.folder;
}

// Any folder word but "vendor" leads to the application's presets.
QString folderOf(const Shipped& shipped) {
  return (shipped.folder == "vendor" ? kVendorPresets : kApplicationPresets) + "/" +
         shipped.category.folder;
}

// One model's parameter memory, fresh from its plug-in.
class Mixer {
 public:
  // Relies on plugIn_ being declared before mem_, so that it is built first. If a step fails,
  // info_ stays null and ready() is false; recall(), name() and settings() use the pointers
  // unchecked, so they need ready() to hold.
  explicit Mixer(const char* model) : plugIn_(model), mem_(plugIn_.newInstance()) {
    LPVOID answer = nullptr;
    if (mem_ != nullptr && mem_->Create() == S_OK &&
        mem_->QueryInterface(IModelInfo::kInterfaceID.cfBytes(), &answer) == S_OK)
      info_ = static_cast<IModelInfo*>(answer);
  }
  // The body runs before the members are destroyed, so both interfaces are released while plugIn_
  // still exists.
  ~Mixer() {
    if (info_ != nullptr) info_->Release();
    if (mem_ != nullptr) mem_->Release();
  }
  bool ready() const { return info_ != nullptr; }

  bool recall(Area area, const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const auto size = uint32_t(bytes.size());
    switch (area) {
      case Area::MicEq:
        return mem_->SetMicEqData(data, size, false) == S_OK;
      case Area::Voice:
        return mem_->SetPresetVoiceData(data, size, 0, false) == S_OK;
      case Area::GameEffect:
        return mem_->SetGameEffectData(data, size, 0, false) == S_OK;
      case Area::MonitorEq:
        return mem_->SetMonitorEqData(data, size, false) == S_OK;
    }
    return false;
  }

  // The name parameter of channel 0 as text: the attribute, then the name.
  std::string name(const char* key) {
    // Gives an empty string when the model does not know the key. Otherwise element 0 is the
    // attribute and the characters follow from element 1 up to a zero or a failed read: attribute
    // 1 with the name Arena gives "1:Arena".
    uint16_t index = 0, id = 0, count = 0;
    if (!info_->GetPrmIndex(&index, key) || !info_->GetPrmData(&id, &count, index)) return {};
    int32_t attribute = 0;
    mem_->GetPrm(id, 0, &attribute, 0);
    std::string text = std::to_string(attribute) + ":";
    for (uint16_t i = 1; i < 128; ++i) {
      int32_t c = 0;
      if (mem_->GetPrm(id, 0, &c, i) != S_OK || c == 0) break;
      text += char(c);
    }
    return text;
  }

  // Every numeric parameter of every channel but the name parameter and the
  // marks of what was edited since the mixer last stored its settings.
  std::map<std::pair<uint16_t, uint16_t>, int32_t> settings(const char* nameKey) {
    // The name is left out because it differs between any two presets and would hide equal
    // settings. Keys are turned into indexes of this model, and a key it does not have is passed
    // over.
    std::set<uint16_t> skipped;
    for (const char* key : {nameKey, "dirty_flag_mic", "dirty_mic_fx", "dirty_game_fx",
                            "dirty_monitor", "dirty_streming"}) {
      uint16_t index = 0;
      if (info_->GetPrmIndex(&index, key)) skipped.insert(index);
    }
    std::map<std::pair<uint16_t, uint16_t>, int32_t> values;
    for (uint16_t index = 0; index < info_->CountPrmData(); ++index) {
      uint16_t id = 0, elements = 0, channels = 0;
      int32_t type = -1;
      if (skipped.count(index) != 0 || !info_->GetPrmData(&id, &elements, index) ||
          mem_->GetPrmType(id, &type) != S_OK || type != 0 ||
          mem_->GetPrmChNum(id, channels) != S_OK)
        continue;
      // The map entry is made, as 0, before the read, so a failed read leaves a 0 under its key
      // and not a gap.
      for (uint16_t channel = 0; channel < channels; ++channel)
        mem_->GetPrm(id, channel, &values[{id, channel}], 0);
    }
    return values;
  }

 private:
  ModelPlugIn plugIn_;
  IMemAPI* mem_;
  IModelInfo* info_ = nullptr;
};

class ShippedPresets : public ::testing::TestWithParam<Shipped> {};

TEST_P(ShippedPresets, AreTheCategorysPresetsUnderUuidNamesWithTheirNameAttributeAndEffect) {
  const Shipped& shipped = GetParam();
  const QDir folder(folderOf(shipped));
  ASSERT_TRUE(folder.exists()) << folder.path().toStdString();
  const QRegularExpression uuidName(
      "^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.qkpreset$");
  std::set<QString> names;
  // Hidden files are listed too, so a stray dot file in a shipped folder fails the name check.
  for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
    SCOPED_TRACE(file.fileName().toStdString());
    EXPECT_TRUE(uuidName.match(file.fileName()).hasMatch());
    QString name, uuid, effect;
    char attribute = 0;
    ASSERT_TRUE(GmMBDFPreset::friendlyName(file.filePath(), name, false));
    ASSERT_TRUE(GmMBDFPreset::uuid(file.filePath(), uuid));
    ASSERT_TRUE(GmMBDFPreset::effectName(file.filePath(), effect));
    ASSERT_TRUE(GmMBDFPreset::friendNameAttribute(file.filePath(), attribute));
    EXPECT_EQ(uuid, file.completeBaseName());
    EXPECT_EQ(effect, shipped.category.effect);
    // The attribute is a char compared by its numeric value: 1 here is the byte 1, not the digit
    // '1'.
    EXPECT_EQ(attribute, shipped.attribute);
    // The set drops a repeated name, so the comparison after the loop would not notice two files
    // with the same one; the insertion does.
    EXPECT_TRUE(names.insert(name).second) << "twice: " << name.toStdString();
  }
  EXPECT_EQ(names, shipped.names);
}

TEST_P(ShippedPresets, EachModelRecallsThemWithTheirNameAndSettingsOfTheirOwn) {
  const Shipped& shipped = GetParam();
  for (const char* model : {"MemAPI_QK10", "MemAPI_QK20"}) {
    SCOPED_TRACE(model);
    // The settings of a mixer nothing was recalled to, the baseline a factory preset has to differ
    // from.
    const auto defaults = Mixer(model).settings(shipped.category.nameKey);
    std::set<std::map<std::pair<uint16_t, uint16_t>, int32_t>> seen;
    for (const QFileInfo& file : QDir(folderOf(shipped)).entryInfoList(QDir::Files)) {
      QString name;
      QByteArray bytes;
      ASSERT_TRUE(GmMBDFPreset::friendlyName(file.filePath(), name, false));
      ASSERT_TRUE(GmMBDFPreset::presetData(file.filePath(), bytes));
      SCOPED_TRACE(name.toStdString());
      // A fresh mixer for each file: settings left by the preset before it would otherwise count
      // as this one's.
      Mixer mixer(model);
      ASSERT_TRUE(mixer.ready());
      ASSERT_TRUE(mixer.recall(shipped.category.area, bytes));
      EXPECT_EQ(mixer.name(shipped.category.nameKey),
                std::to_string(shipped.attribute) + ":" + name.toStdString());
      // A factory preset is told from the others by what it does to the mixer.
      if (shipped.attribute == 1) {
        const auto settings = mixer.settings(shipped.category.nameKey);
        EXPECT_NE(settings, defaults);
        // Insertion fails when an earlier preset of the folder gave the same map, so each is
        // compared with all before it.
        EXPECT_TRUE(seen.insert(settings).second);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, ShippedPresets, ::testing::ValuesIn(kShipped),
                         [](const ::testing::TestParamInfo<Shipped>& info) {
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // so "vendor_01 Mic Input" becomes "vendor_01_Mic_Input".
                           std::string name = info.param.folder + "_" + info.param.category.folder;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
