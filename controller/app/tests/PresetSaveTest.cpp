// The mixer's settings saved as presets through the bridge over a simulated
// QK20: the bytes each save writes, the names and files it picks, and what
// the saves do without a bound device.

#include "MbdfBytes.h"
#include "PresetRig.h"

namespace apptest {
namespace {

// Checks that a save stores what the mixer holds at that moment, under the right name and in the
// right folder. Tests go through the preset store, which fetches an area's bytes from the bridge
// and writes them with GmMBDFPreset; areaBytes asks the same bridge directly, and the two results
// must agree. PresetSaves binds a simulated QK20 for this, and PresetStoreTest empties the vendor
// and user trees around each test. PresetSavesWithoutDevice repeats the saves with no bridge and
// then with a bridge that has no device.
constexpr auto kMicEqGain = ParameterID::PARAM_MIC_EQ_V2_1_G;

// The bound mixer's bytes of an area as the bridge hands them out.
QByteArray areaBytes(ParameterModelBridge& bridge, int kind, int block) {
  // The bridge allocates the array and the caller has to free it with delete[]. QByteArray makes
  // its own copy first, so the result stays valid afterwards. The block counts only for kinds 1
  // and 2.
  unsigned char* data = nullptr;
  unsigned int size = 0;
  switch (kind) {
    case 0:
      bridge.getMicEqPreset(&data, &size);
      break;
    case 1:
      bridge.getPresetVoicePreset(&data, &size, block);
      break;
    case 2:
      bridge.getGameEffectPreset(&data, &size, block);
      break;
    default:
      bridge.getMonitorEqPreset(&data, &size);
  }
  QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  delete[] data;
  return bytes;
}

// A failed read gives an empty array, so a test that compares with it should also rule out empty
// data.
QByteArray storedBytes(const QString& path) {
  QByteArray data;
  GmMBDFPreset::presetData(path, data);
  return data;
}

QString effectOf(const QString& path) {
  QString effect;
  GmMBDFPreset::effectName(path, effect);
  return effect;
}

class PresetSaves : public PresetStoreTest {
 protected:
  void SetUp() override {
    PresetStoreTest::SetUp();
    mixer = bindReady("QK20");
  }
  QByteArray bytesOf(int kind, int block = 0) { return areaBytes(*bridge, kind, block); }
  // The one file of the folder that was not there before.
  QString newFile(const QString& folder, const QStringList& before) {
    // Relies on a listing taken before the save. An empty result means that no file was added.
    for (const QString& file : entriesOf(folder))
      if (!before.contains(file)) return folder + "/" + file;
    return QString();
  }

  devicetest::PluggedMixer mixer;
};

TEST_F(PresetSaves, AnOverwrittenPresetHoldsTheMixersCurrentAreaBytes) {
  const int original = bridge->getIValue(kMicEqGain, 0)->getValue();
  const QByteArray before = bytesOf(0);
  // Moves the gain one step away from its first value, so that the area's bytes differ from those
  // in before. The bridge learns of it with a delay, hence the wait.
  ASSERT_TRUE(mixer.mixer->turnKnob(kMicEqGain, 0, original + 1));
  ASSERT_TRUE(
      runUntil([&] { return bridge->getIValue(kMicEqGain, 0)->getValue() == original + 1; }));
  struct AreaCase {
    int kind;
    int block;
  };
  const AreaCase cases[] = {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 2}, {3, 0}};
  // All kinds are written into the game effect folder on purpose: the kind argument decides which
  // area is stored, not the folder or the effect name in the file.
  const QString user = userFolder(kGameEffectPath);
  for (const AreaCase& c : cases) {
    const QString file = write(user, QString("k%1b%2.qkpreset").arg(c.kind).arg(c.block), "n");
    ASSERT_TRUE(store.overwritePreset(file, c.kind, c.block)) << c.kind << " " << c.block;
    EXPECT_FALSE(storedBytes(file).isEmpty());
    EXPECT_EQ(storedBytes(file), bytesOf(c.kind, c.block)) << c.kind << " " << c.block;
  }
  // Shows that the save took the bytes after the knob was turned and not an earlier state.
  EXPECT_NE(storedBytes(user + "/k0b0.qkpreset"), before);
  // A kind outside 0 to 3 writes nothing.
  const QString kept = user + "/k3b0.qkpreset";
  const QByteArray keptBytes = readFile(kept);
  for (int kind : {4, -1}) EXPECT_FALSE(store.overwritePreset(kept, kind));
  EXPECT_EQ(readFile(kept), keptBytes);
}

TEST_F(PresetSaves, ACustomPresetIsRewrittenWhereItsExactNameIsFound) {
  const QString user = userFolder(kMicInputPath);
  // Folder type 1 is the user folder and 0 the vendor folder. Without a name argument the preset
  // is called Custom, and its file is named after its UUID.
  ASSERT_TRUE(store.saveCustomPreset(GmPreset::PresetType_MicInput, 1, 0));
  const QStringList first = entriesOf(user);
  ASSERT_EQ(first.size(), 1);
  EXPECT_EQ(namesIn(user), QStringList{"Custom"});
  EXPECT_EQ(storedBytes(user + "/" + first[0]), bytesOf(0));
  EXPECT_EQ(effectOf(user + "/" + first[0]), "MIC INPUT");
  EXPECT_EQ(store.uuid(user + "/" + first[0]), QFileInfo(first[0]).completeBaseName());

  ASSERT_TRUE(
      mixer.mixer->turnKnob(kMicEqGain, 0, bridge->getIValue(kMicEqGain, 0)->getValue() + 1));
  // Gives the bridge time to take in the turned knob before the save reads the area.
  runFor(500 * kMs);
  ASSERT_TRUE(store.saveCustomPreset(GmPreset::PresetType_MicInput, 1, 0));
  EXPECT_EQ(entriesOf(user), first);
  EXPECT_EQ(storedBytes(user + "/" + first[0]), bytesOf(0));

  // Exact comparison: Studio beside studio is a new file.
  write(user, "studio.qkpreset", "studio");
  ASSERT_TRUE(store.saveCustomPreset(GmPreset::PresetType_MicInput, 1, 0, "Studio"));
  QStringList names = namesIn(user);
  names.sort();
  EXPECT_EQ(names, (QStringList{"Custom", "Studio", "studio"}));
  // isFriend with false ignores case, so it matches studio with Studio, while the search in
  // saveCustomPreset does not.
  EXPECT_TRUE(store.isFriend(user + "/studio.qkpreset", "Studio", false));
  // The vendor folder when asked, attribute 1 for a vendor preset.
  ASSERT_TRUE(store.saveCustomPreset(GmPreset::PresetType_MicInput, 0, 0, "", true));
  EXPECT_EQ(fieldOf(store.presetList(GmPreset::PresetType_MicInput), "type").first(), "1");
}

TEST_F(PresetSaves, AVoiceBlockIsSavedUnderItsCustomName) {
  const QString user = userFolder(kMicEffectPath);
  // For voices this call counts blocks from 1: block 2 gives the name Custom 2 and stores the
  // area's block 1. createPreset passes its block on unchanged, as the game effect cases below
  // show.
  ASSERT_TRUE(store.saveCustomPreset(GmPreset::PresetType_MicFx, 1, 2));
  const QStringList files = entriesOf(user);
  ASSERT_EQ(files.size(), 1);
  const QString file = user + "/" + files[0];
  EXPECT_EQ(store.friendlyName(file), "Custom 2");
  EXPECT_EQ(effectOf(file), "MIC EFFECT");
  EXPECT_EQ(storedBytes(file), bytesOf(1, 1));
  ASSERT_TRUE(store.saveCustomPreset(GmPreset::PresetType_MicFx, 1, 1));
  EXPECT_EQ(namesIn(user).size(), 2);
  EXPECT_TRUE(namesIn(user).contains("Custom 1"));
}

TEST_F(PresetSaves, SavesOutsideTheirCategoriesOrFoldersWriteNothing) {
  EXPECT_FALSE(store.saveCustomPreset(GmPreset::PresetType_GameFx, 1, 0));
  EXPECT_FALSE(store.saveCustomPreset(GmPreset::PresetType_Headphone, 1, 0));
  EXPECT_FALSE(store.createPreset(GmPreset::PresetType_HeadphoneUser, 1, 0, "Night", false));
  EXPECT_FALSE(store.createPreset(GmPreset::PresetType_GameFxVender, 1, 0, "Night", false));
  for (int dirType : {2, 3, -1}) {
    EXPECT_FALSE(store.saveCustomPreset(GmPreset::PresetType_MicInput, dirType, 0));
    EXPECT_FALSE(store.createPreset(GmPreset::PresetType_GameFx, dirType, 0, "Night", false));
  }
  // Looking into a category folder creates it, so missing trees show that the refusal came before
  // any folder was touched.
  EXPECT_FALSE(QFileInfo::exists(hostFolder("~/Library/Application Support/Velmor")));
  EXPECT_FALSE(QFileInfo::exists(hostFolder("/Library/Application Support/Velmor")));
}

TEST_F(PresetSaves, ACreatedPresetAvoidsANameOfTheOtherKind) {
  struct CreateCase {
    QStringList vendorNight;  // attributes of vendor presets named Night
    QStringList userNight;    // the same in the user folder
    const char* created;      // null: nothing written
  };
  // The new preset has attribute 2. A Night with attribute 1 in either folder makes it Night(1),
  // but a user preset Night that already has attribute 2 means that no file is added.
  const CreateCase cases[] = {
      {{}, {}, "Night"},
      {{"1"}, {}, "Night(1)"},
      {{}, {"2"}, nullptr},
      {{"1"}, {"1"}, "Night(1)"},
  };
  for (const CreateCase& c : cases) {
    SCOPED_TRACE(c.created == nullptr ? "none" : c.created);
    for (const QString& a : c.vendorNight)
      write(vendorFolder(kGameEffectPath), "v.qkpreset", "Night", a.toInt(), "GAME EFFECT");
    for (const QString& a : c.userNight)
      write(userFolder(kGameEffectPath), "u.qkpreset", "Night", a.toInt(), "GAME EFFECT");
    const QStringList vendorBefore = entriesOf(vendorFolder(kGameEffectPath));
    const QStringList userBefore = entriesOf(userFolder(kGameEffectPath));
    // True is expected in all four cases, also where nothing is written, so the answer alone does
    // not tell whether a file was made.
    ASSERT_TRUE(store.createPreset(GmPreset::PresetType_GameFx, 1, 2, "Night", false));
    EXPECT_EQ(entriesOf(vendorFolder(kGameEffectPath)), vendorBefore);
    if (c.created == nullptr) {
      EXPECT_EQ(entriesOf(userFolder(kGameEffectPath)), userBefore);
    } else {
      const QString file = newFile(userFolder(kGameEffectPath), userBefore);
      ASSERT_FALSE(file.isEmpty());
      EXPECT_EQ(store.friendlyName(file), c.created);
      EXPECT_EQ(effectOf(file), "GAME EFFECT");
      EXPECT_EQ(storedBytes(file), bytesOf(2, 2));
      char attribute = 0;
      ASSERT_TRUE(GmMBDFPreset::friendNameAttribute(file, attribute));
      EXPECT_EQ(attribute, 2);
    }
    // Each case needs empty trees, or the Night files of one round would change the names picked
    // in the next.
    QDir(hostFolder("/Library/Application Support/Velmor")).removeRecursively();
    QDir(hostFolder("~/Library/Application Support/Velmor")).removeRecursively();
  }
}

TEST_F(PresetSaves, EachCreatedAreaIsItsOwnKind) {
  struct KindCase {
    GmPreset::CATEGORY_OF_PresetType type;
    const char* category;
    const char* effect;
    int kind;
  };
  const KindCase cases[] = {
      {GmPreset::PresetType_MicFx, kMicEffectPath, "MIC EFFECT", 1},
      {GmPreset::PresetType_MicInput, kMicInputPath, "MIC INPUT", 0},
      {GmPreset::PresetType_GameFx, kGameEffectPath, "GAME EFFECT", 2},
      {GmPreset::PresetType_Headphone, kMonitorEqPath, "MONITOR EQ", 3},
  };
  for (const KindCase& c : cases) {
    // The four types use separate folders, so the same name Made never collides and each folder
    // ends up with one file. The final true asks for attribute 1.
    ASSERT_TRUE(store.createPreset(c.type, 1, 1, "Made", true)) << c.effect;
    const QStringList files = entriesOf(userFolder(c.category));
    ASSERT_EQ(files.size(), 1) << c.effect;
    const QString file = userFolder(c.category) + "/" + files[0];
    EXPECT_EQ(effectOf(file), c.effect);
    EXPECT_EQ(storedBytes(file), bytesOf(c.kind, 1)) << c.effect;
    char attribute = 0;
    ASSERT_TRUE(GmMBDFPreset::friendNameAttribute(file, attribute));
    EXPECT_EQ(attribute, 1);
    // The vendor folder was looked at, and so made.
    EXPECT_TRUE(QFileInfo::exists(vendorFolder(c.category))) << c.effect;
  }
}

TEST_F(PresetSaves, AButtonPresetKeepsItsNameOrIsNumberedPastAnother) {
  const QString user = userFolder(kGameEffectPath);
  const QString a = write(user, "a.qkpreset", "Live", 2, "GAME EFFECT");
  ASSERT_TRUE(store.saveButtonPreset(a, "Live", 0, 1));
  EXPECT_EQ(store.friendlyName(a), "Live");
  EXPECT_EQ(storedBytes(a), bytesOf(2, 1));
  EXPECT_EQ(entriesOf(user), QStringList{"a.qkpreset"});

  // A new file beside it is named Live too: A does not collide with itself.
  ASSERT_TRUE(store.saveButtonPreset(a, "Live", 0, 0, false, true));
  const QString fresh = newFile(user, {"a.qkpreset"});
  ASSERT_FALSE(fresh.isEmpty());
  EXPECT_EQ(store.friendlyName(fresh), "Live");
  EXPECT_EQ(effectOf(fresh), "GAME EFFECT");

  // The monitor EQ under a name another file shows in other case.
  const QString eq = userFolder(kMonitorEqPath);
  const QString b = write(eq, "b.qkpreset", "Mine", 2, "MONITOR EQ");
  write(eq, "c.qkpreset", "LIVE", 2, "MONITOR EQ");
  // The third argument picks the area, 0 for the game effect and 1 for the monitor EQ. This name
  // check ignores case, so LIVE in c.qkpreset turns Live into Live(1).
  ASSERT_TRUE(store.saveButtonPreset(b, "Live", 1));
  EXPECT_EQ(store.friendlyName(b), "Live(1)");
  EXPECT_EQ(effectOf(b), "MONITOR EQ");
  EXPECT_EQ(storedBytes(b), bytesOf(3));
  // An empty name keeps the file's own.
  ASSERT_TRUE(store.saveButtonPreset(b, "", 1));
  EXPECT_EQ(store.friendlyName(b), "Live(1)");
}

class PresetSavesWithoutDevice : public PresetStoreTest {};

TEST_F(PresetSavesWithoutDevice, EverySaveAnswersFalseAndCreatesNothing) {
  // Without a bridge, then with one that has no device bound.
  for (bool withBridge : {false, true}) {
    // The order matters, since a bridge once started stays for the rest of the test.
    SCOPED_TRACE(withBridge);
    if (withBridge) startBridge();
    const QString existing = userFolder(kGameEffectPath) + "/a.qkpreset";
    // write needs a bridge, so in the first round the file does not exist and before is empty. In
    // the second round it is a real preset that must keep its bytes.
    if (withBridge) write(userFolder(kGameEffectPath), "a.qkpreset", "Live", 2, "GAME EFFECT");
    const QByteArray before = readFile(existing);
    const QStringList entries = entriesOf(userFolder(kGameEffectPath));
    EXPECT_FALSE(store.overwritePreset(existing, 2));
    EXPECT_FALSE(store.saveCustomPreset(GmPreset::PresetType_MicInput, 1, 0));
    EXPECT_FALSE(store.saveCustomPreset(GmPreset::PresetType_MicFx, 1, 1, "Mine"));
    EXPECT_FALSE(store.createPreset(GmPreset::PresetType_GameFx, 1, 0, "Night", false));
    EXPECT_FALSE(store.saveButtonPreset(existing, "Live", 0, 0));
    EXPECT_FALSE(store.saveButtonPreset(existing, "Live", 0, 0, false, true));
    EXPECT_EQ(readFile(existing), before);
    EXPECT_EQ(entriesOf(userFolder(kGameEffectPath)), entries);
    EXPECT_TRUE(entriesOf(userFolder(kMicInputPath)).isEmpty());
    EXPECT_TRUE(entriesOf(userFolder(kMicEffectPath)).isEmpty());
  }
}

}  // namespace
}  // namespace apptest
