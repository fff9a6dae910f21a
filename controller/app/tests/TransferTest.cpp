// Backups and presets between files and a simulated QK20 through the bridge:
// the scene saved and restored, a preset's data loaded into the device's
// memory alone or sent to the mixer.

#include <FileAccessor.h>
#include <GmMBDFPreset.h>

#include <QTemporaryDir>
#include <QUrl>
#include <functional>

#include "BridgeRig.h"
#include "MbdfBytes.h"

namespace apptest {
namespace {

using devicetest::kQK20;
using sim::mixer::HostRequestKind;

constexpr auto kLevel = ParameterID::PARAM_MIC_GATE_LEVEL;
constexpr auto kMicEqGain = ParameterID::PARAM_MIC_EQ_V2_1_G;

// Each test gets a fresh fixture, so it has its own simulated mixer, bound and ready before the
// body runs, and its own empty folder. Tests compare two views of a parameter: the mixer's own
// value and the bridge's copy.
class TransferOverQK20 : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    mixer = bindReady("QK20");
  }

  // Reads the bridge's side at index 0; what the mixer itself holds comes from
  // mixer.mixer->parameter().
  int modelValue(ParameterID::ID id) const { return bridge->getIValue(id, 0)->getValue(); }
  // A different value inside the parameter's range.
  int otherThan(ParameterID::ID id, int value) const {
    // Steps up by one except at the maximum, where it steps down: with a maximum of 10, 9 gives 10
    // and 10 gives 9. The range must hold at least two values, or the result falls below it.
    MyValue* v = bridge->getIValue(id, 0);
    return value == v->getMaxValue() ? value - 1 : value + 1;
  }
  // Turns the knob on the mixer's side, then waits until the bridge's model has followed, so later
  // steps start with both in agreement. A failed ASSERT here leaves only this helper; the calling
  // test runs on.
  void turn(ParameterID::ID id, int value) {
    ASSERT_TRUE(mixer.mixer->turnKnob(id, 0, value));
    ASSERT_TRUE(runUntil([&] { return modelValue(id) == value; }));
  }

  devicetest::PluggedMixer mixer;
  // Removed with its contents when the fixture is destroyed, so files never carry over between
  // tests.
  QTemporaryDir dir;
};

TEST_F(TransferOverQK20, ABackupHoldsTheDevicesSceneUnchanged) {
  const QString file = dir.filePath("all.qk20");
  EXPECT_TRUE(onMainAdvancing([&] { return bridge->getBackupData(file); }));
  unsigned char* data = nullptr;
  unsigned int size = 0;
  ASSERT_TRUE(onMainAdvancing([&] { return boundModel()->getSceneData(&data, &size, false); }));
  // Deep copy, needed because the buffer belongs to the caller and is freed on the next line.
  const QByteArray scene(reinterpret_cast<const char*>(data), qsizetype(size));
  delete[] data;
  QByteArray stored;
  ASSERT_TRUE(GmMBDFPreset::backupData(file, stored));
  // Without this, two empty arrays would pass the comparison below.
  EXPECT_FALSE(scene.isEmpty());
  EXPECT_EQ(stored, scene);
  EXPECT_EQ(readFile(file).mid(36 + 68, 4), be32(kQK20));
}

TEST_F(TransferOverQK20, RestoringABackupBringsATurnedKnobBackInTheMixer) {
  const QString url = QUrl::fromLocalFile(dir.filePath("all.qk20")).toString();
  FileAccessor files;
  const int before = *mixer.mixer->parameter(kLevel, 0);
  ASSERT_TRUE(onMainAdvancing([&] { return files.getBackupData(url); }));
  // Moves the mixer away from the backed-up value; otherwise a restore that did nothing would look
  // successful.
  turn(kLevel, otherThan(kLevel, before));
  // A plain path is no file URL, and a URL that is no local file is refused.
  EXPECT_FALSE(onMainAdvancing([&] { return files.setBackupData(dir.filePath("all.qk20")); }));
  EXPECT_FALSE(onMainAdvancing([&] { return files.setBackupData("http://host/all.qk20"); }));
  EXPECT_FALSE(onMainAdvancing(
      [&] { return files.setBackupData(QUrl::fromLocalFile(dir.filePath("none")).toString()); }));
  // The three refused calls must have left the turned knob alone, so the change seen later can
  // only come from the real restore.
  EXPECT_NE(*mixer.mixer->parameter(kLevel, 0), before);
  bool restored = false;
  const auto requests = requestsDuring(
      mixer, [&] { restored = files.setBackupData(url); }, 2000 * kMs);
  EXPECT_TRUE(restored);
  EXPECT_GE(countOf(requests, HostRequestKind::BulkDump), 1u);
  EXPECT_EQ(*mixer.mixer->parameter(kLevel, 0), before);
  EXPECT_EQ(modelValue(kLevel), before);
}

TEST_F(TransferOverQK20, APresetLoadedWithoutSendingChangesOnlyTheDevicesMemory) {
  const int original = modelValue(kMicEqGain);
  const int stored = otherThan(kMicEqGain, original);
  // The order matters: the EQ bytes are taken while the gain is at the changed value, and the knob
  // is then turned back. File and device now differ, which makes a load visible.
  turn(kMicEqGain, stored);
  QByteArray bytes = micEqBytes();
  const QString file = dir.filePath("Studio.qkpreset");
  ASSERT_TRUE(GmMBDFPreset::saveCustomPreset(file, "Studio", "MIC INPUT", bytes, 2, 0));
  turn(kMicEqGain, original);

  const auto quiet = requestsDuring(mixer, [&] { bridge->setMicEqPreset(file, false); });
  EXPECT_TRUE(quiet.empty()) << quiet.size() << " messages";
  int32_t inMemory = 0;
  ASSERT_EQ(bridge->mem()->GetPrm(kMicEqGain, 0, &inMemory, 0), 0);
  EXPECT_EQ(inMemory, stored);
  // The bridge's memory has the file's value while the mixer still has the old one.
  EXPECT_EQ(*mixer.mixer->parameter(kMicEqGain, 0), original);

  FileAccessor files;
  const auto sent = requestsDuring(
      mixer, [&] { files.setMicEqPreset(file); }, 1000 * kMs);
  EXPECT_FALSE(sent.empty());
  EXPECT_EQ(*mixer.mixer->parameter(kMicEqGain, 0), stored);
}

// One preset area: get hands over a buffer the caller must delete[], and load takes the file and
// whether to send.
struct AreaCase {
  const char* name;
  std::function<void(ParameterModelBridge&, unsigned char**, unsigned int*)> get;
  std::function<void(FileAccessor&, const QString&, bool)> load;
};

TEST_F(TransferOverQK20, EveryAreaLoadsQuietlyOrReachesTheMixerAsAsked) {
  const AreaCase cases[] = {
      {"monitor EQ", [](auto& b, auto d, auto s) { b.getMonitorEqPreset(d, s); },
       [](FileAccessor& f, const QString& p, bool send) { f.setMonitorEqPreset(p, send); }},
      {"voice block 1", [](auto& b, auto d, auto s) { b.getPresetVoicePreset(d, s, 1); },
       [&](FileAccessor&, const QString& p, bool send) {
         // Goes through the bridge because the FileAccessor call used at the end of this test
         // takes no send flag.
         bridge->setPresetVoicePreset(p, 1, send);
       }},
      {"game effect block 2", [](auto& b, auto d, auto s) { b.getGameEffectPreset(d, s, 2); },
       [](FileAccessor& f, const QString& p, bool send) { f.setGameEffectPreset(p, 2, send); }},
  };
  FileAccessor files;
  for (const AreaCase& c : cases) {
    unsigned char* data = nullptr;
    unsigned int size = 0;
    c.get(*bridge, &data, &size);
    ASSERT_NE(data, nullptr) << c.name;
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    delete[] data;
    const QString file = dir.filePath(QString::fromLatin1(c.name) + ".qkpreset");
    ASSERT_TRUE(GmMBDFPreset::saveCustomPreset(file, "n", "GAME EFFECT", bytes, 2, 0));
    // The file holds what the device already has, so the sending load below must produce requests
    // even when no value changes.
    EXPECT_TRUE(requestsDuring(mixer, [&] { c.load(files, file, false); }).empty()) << c.name;
    EXPECT_FALSE(requestsDuring(
                     mixer, [&] { c.load(files, file, true); }, 1000 * kMs)
                     .empty())
        << c.name;
  }
  // The voice preset's QML form always sends.
  const QString voice = dir.filePath("voice block 1.qkpreset");
  EXPECT_FALSE(requestsDuring(
                   mixer, [&] { files.setPresetVoicePreset(voice, 1); }, 1000 * kMs)
                   .empty());
}

TEST_F(TransferOverQK20, AFileThatCannotBeReadLoadsNothing) {
  const QString file = dir.filePath("broken.qkpreset");
  ASSERT_TRUE(writeFile(file, block("#PRESET DATA", "ChunkData", "Comp" + zeros(4))));
  FileAccessor files;
  // All five calls share one recording, so a request from any of them fails the test. Only the
  // backup call's result is checked as well.
  const auto requests = requestsDuring(mixer, [&] {
    files.setMonitorEqPreset(file);
    files.setMicEqPreset(dir.filePath("missing.qkpreset"));
    files.setPresetVoicePreset(file, 1);
    files.setGameEffectPreset(file, 1, true);
    EXPECT_FALSE(bridge->setBackupData(file));
  });
  EXPECT_TRUE(requests.empty());
}

}  // namespace
}  // namespace apptest
