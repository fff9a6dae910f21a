// The meter, preset-name, file and function accessors over a bound QK20.

#include <FileAccessor.h>
#include <FunctionAccessor.h>
#include <GmMBDFPreset.h>
#include <MeterDataAccessor.h>
#include <PresetNameAccessor.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>

#include "BridgeRig.h"
#include "MbdfBytes.h"

namespace apptest {
namespace {

using sim::mixer::HostRequestKind;

// Each test starts with a QK20 plugged, bound and synchronised, and with a bridge that the
// accessors under test find by themselves.
class AccessorsOverQK20 : public BridgeTest {
 protected:
  void SetUp() override {
    // The base class prepares the simulated devices first; bindReady() plugs into them and starts
    // the bridge.
    BridgeTest::SetUp();
    mixer = bindReady("QK20");
  }

  // Meters as the mixer last reported them, once its stream has stopped.
  void settleMeters(const std::function<int16_t(int)>& db) {
    std::vector<uint16_t> levels;
    std::vector<int16_t> decibels;
    for (int i = 0; i < mixer.mixer->profile().meterCount; ++i) {
      // Every meter gets the same level; they differ just in the decibels that db gives for their
      // index.
      levels.push_back(2026);
      decibels.push_back(db(i));
    }
    mixer.mixer->setMeterValues(levels, decibels);
    // The values are in place before the active sense goes out, so reports in the six seconds of
    // simulated time after it carry them.
    onMainAdvancing([&] { bridge->sendActiveSense(); });
    runFor(6000 * kMs);
  }
  // Reads the bridge directly, past the accessor, to have a value to compare with.
  // getMeterIValue() gives null without a bound mixer, so call this only while one is bound.
  int meterLevel(MeterDataID::ID id, int channel, bool peak) {
    return bridge->getMeterIValue(id, channel, peak)->getValue();
  }
  // The preset-name parameter of the key.
  uint16_t nameParameter(const char* key) {
    uint16_t index = 0;
    uint16_t id = 0;
    uint16_t count = 0;
    // The key leads to an index and the index to the id. These are EXPECT because ASSERT can't be
    // used in a function that returns a value; on failure the id stays 0.
    EXPECT_TRUE(bridge->info()->GetPrmIndex(&index, key));
    EXPECT_TRUE(bridge->info()->GetPrmData(&id, &count, index));
    return id;
  }
  // Writes the area element by element: the first is the type, the name follows, so "\x02Studio"
  // is type 2 and "Studio". A name starting with a hex digit, such as "Bass", must be a separate
  // literal, or the \x escape swallows its first letters.
  void storeName(const char* key, int channel, const QByteArray& elements) {
    const uint16_t id = nameParameter(key);
    for (int i = 0; i < PresetNameAccessor::kNameElements; ++i) {
      // Zeros fill the rest, so nothing of a longer earlier name remains. The cast keeps bytes
      // above 127 from turning negative.
      const int value = i < elements.size() ? uint8_t(elements[i]) : 0;
      ASSERT_EQ(bridge->mem()->SetPrm(id, uint16_t(channel), value, uint16_t(i), 0, false), 0);
    }
  }

  devicetest::PluggedMixer mixer;
  // Removed with the fixture after each test, together with the preset files in it.
  QTemporaryDir dir;
};

// An id alone doesn't bind: until the channel is set the meter is inactive and reads 0. Once both
// are there it reads the 17 the mixer reported, and the id has been announced once.
TEST_F(AccessorsOverQK20, AMeterBindsOnceItsChannelIsSetAndReadsTheMixersLevel) {
  settleMeters([](int) { return int16_t(17); });
  MeterDataAccessor meter;
  QSignalSpy bound(&meter, &MeterDataAccessor::notifyParamIDChanged);
  onMainAdvancing([&] { meter.setParamID(MeterDataID::PARAM_MIC_INPUT); });
  EXPECT_FALSE(meter.isActive());
  EXPECT_EQ(meter.value(), QVariant(0));
  onMainAdvancing([&] { meter.setChannelNo(0); });
  EXPECT_TRUE(meter.isActive());
  EXPECT_EQ(bound.count(), 1);
  EXPECT_EQ(meter.value(), QVariant(17));
  // The level belongs to the default expression type; type 1 gives 0 for the same meter.
  EXPECT_EQ(meter.value(MeterDataAccessor::ExpressionType(1)), QVariant(0));
  // Nothing follows the value: QML reads meters on the bridge's tick.
  QSignalSpy changed(&meter, &MeterDataAccessor::valueChanged);
  // Counting the ticks shows that the bridge was working while valueChanged stayed silent; without
  // it a stalled bridge would pass as well.
  QSignalSpy ticks(bridge.get(), &ParameterModelBridge::updateQKMeter);
  settleMeters([](int) { return int16_t(-30); });
  EXPECT_EQ(meter.value(), QVariant(-30));
  EXPECT_EQ(changed.count(), 0);
  EXPECT_GT(ticks.count(), 0);
}

// The flag is stored at once, but the meter already bound stays in use. Setting channel 1 binds
// anew, and only then is the peak meter read.
TEST_F(AccessorsOverQK20, PeekMeterTakesEffectAtTheNextBinding) {
  // Gives -1, -11, -21 and so on: each meter differs from the others, and none reads 0 like an
  // unbound accessor.
  settleMeters([](int i) { return int16_t(-10 * i - 1); });
  constexpr auto kId = MeterDataID::PARAM_STREAM_MIX;
  // If both meters of channel 0 read the same, the comparisons below couldn't tell which one is
  // bound.
  ASSERT_NE(meterLevel(kId, 0, false), meterLevel(kId, 0, true));
  MeterDataAccessor meter;
  onMainAdvancing([&] {
    // The channel comes before the id here, the reverse of the test above; the accessor binds in
    // either order.
    meter.setChannelNo(0);
    meter.setParamID(kId);
  });
  EXPECT_EQ(meter.value().toInt(), meterLevel(kId, 0, false));
  meter.setPeekMeter(true);
  EXPECT_TRUE(meter.peekMeter());
  EXPECT_EQ(meter.value().toInt(), meterLevel(kId, 0, false));
  onMainAdvancing([&] { meter.setChannelNo(1); });
  EXPECT_EQ(meter.value().toInt(), meterLevel(kId, 1, true));
}

// The first element is the type and the rest the name. Both are read from the model at each call,
// so a name stored later shows without a signal.
TEST_F(AccessorsOverQK20, NameAndTypeComeFromTheDevicesPresetNameParameter) {
  PresetNameAccessor names;
  onMainAdvancing([&] { names.setParamID(PresetNameID::PARAM_PRESET_VOICE_NAME); });
  storeName("pre_vic_name", 1, "\x02Studio");
  EXPECT_EQ(names.name(1), QVariant(QByteArray("Studio")));
  EXPECT_EQ(names.type(1), QVariant(2));
  // One type byte and 127 name bytes fill 128 elements, and the name must come back whole.
  storeName("pre_vic_name", 1, "\x01" + QByteArray(127, 'n'));
  EXPECT_EQ(names.name(1).toByteArray(), QByteArray(127, 'n'));
  EXPECT_EQ(names.type(1), QVariant(1));

  // An accessor without an id answers 0, not an empty name.
  PresetNameAccessor unknown;
  EXPECT_EQ(unknown.name(), QVariant(0));
  EXPECT_EQ(unknown.type(), QVariant(0));
  // The accessor outlives the bridge here and must fall back to 0 instead of reading the model
  // that went with it.
  stopBridge();
  EXPECT_EQ(names.name(1), QVariant(0));
  EXPECT_EQ(names.type(1), QVariant(0));
}

// setName() works on the bound model and on the file, and the mixer hears nothing of it. The
// stored type goes from 1 to 2 along with the name.
TEST_F(AccessorsOverQK20, SetNamePutsTheFilesNameIntoTheAreaAndItsDataSendingNothing) {
  PresetNameAccessor names;
  onMainAdvancing([&] { names.setParamID(PresetNameID::PARAM_MIC_EQ_NAME); });
  QByteArray bytes = micEqBytes();
  const QString file = dir.filePath("Studio.qkpreset");
  ASSERT_TRUE(GmMBDFPreset::saveCustomPreset(file, "Studio", "MIC INPUT", bytes, 2, 0));
  storeName("mic_eq_name", 0, "\x01Vendor");

  const auto requests = requestsDuring(mixer, [&] { names.setName(file); });
  EXPECT_TRUE(requests.empty()) << requests.size() << " messages";
  EXPECT_EQ(names.name(), QVariant(QByteArray("Studio")));
  EXPECT_EQ(names.type(), QVariant(2));
  QByteArray stored;
  ASSERT_TRUE(GmMBDFPreset::presetData(file, stored));
  // micEqBytes() is read anew, after setName(), and isn't the array saved at the start. Equality
  // means that the data in the file agrees with the area under its new name.
  EXPECT_EQ(stored, micEqBytes());

  // A device loaded from the file later reports its name.
  storeName("mic_eq_name", 0, "\x01Other");
  // "Other" was stored just before, so "Studio" can only have come back with the file's data.
  onMainAdvancing([&] { bridge->setMicEqPreset(file, false); });
  EXPECT_EQ(names.name(), QVariant(QByteArray("Studio")));
  EXPECT_EQ(names.type(), QVariant(2));
}

// Of 130 letters 127 are kept, and the type is still stored with the cut name.
TEST_F(AccessorsOverQK20, SetNameCutsALongNameAt127Bytes) {
  PresetNameAccessor names;
  onMainAdvancing([&] { names.setParamID(PresetNameID::PARAM_MIC_EQ_NAME); });
  QByteArray bytes = micEqBytes();
  const QString file = dir.filePath("Long.qkpreset");
  ASSERT_TRUE(GmMBDFPreset::saveCustomPreset(file, QString(130, 'a'), "MIC INPUT", bytes, 2, 0));
  onMainAdvancing([&] { names.setName(file); });
  EXPECT_EQ(names.name().toByteArray(), QByteArray(127, 'a'));
  EXPECT_EQ(names.type(), QVariant(2));
}

// One preset area: the effect text its files carry, its name parameter, and how to fetch and load
// its data. The channel must match the one written into get and load, as 1 does for MIC EFFECT.
struct RefusedCase {
  const char* effect;
  PresetNameID::ID id;
  const char* key;
  int channel;
  // Hands out a buffer made with new[], which the caller deletes.
  std::function<void(ParameterModelBridge&, unsigned char**, unsigned int*)> get;
  std::function<bool(ParameterModelBridge&, const QString&)> load;
};

// In each area half of the data must be refused, both by loading and by setName(). The whole data
// must then pass both, which shows that the refusal comes from the missing half and not from the
// rest of the setup.
TEST_F(AccessorsOverQK20, DataTheModelRefusesLeavesTheNameAndTheFileAsTheyWere) {
  const RefusedCase cases[] = {
      {"MIC INPUT", PresetNameID::PARAM_MIC_EQ_NAME, "mic_eq_name", 0,
       [](auto& b, auto d, auto s) { b.getMicEqPreset(d, s); },
       [](auto& b, const QString& p) { return b.setMicEqPreset(p, false); }},
      {"MIC EFFECT", PresetNameID::PARAM_PRESET_VOICE_NAME, "pre_vic_name", 1,
       [](auto& b, auto d, auto s) { b.getPresetVoicePreset(d, s, 1); },
       [](auto& b, const QString& p) { return b.setPresetVoicePreset(p, 1, false); }},
      {"GAME EFFECT", PresetNameID::PARAM_GAME_EFFECT_NAME, "game_fx_name", 0,
       [](auto& b, auto d, auto s) { b.getGameEffectPreset(d, s, 0); },
       [](auto& b, const QString& p) { return b.setGameEffectPreset(p, 0, false); }},
      {"MONITOR EQ", PresetNameID::PARAM_MONITOR_EQ_NAME, "mon_eq_name", 0,
       [](auto& b, auto d, auto s) { b.getMonitorEqPreset(d, s); },
       [](auto& b, const QString& p) { return b.setMonitorEqPreset(p, false); }},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.effect);
    PresetNameAccessor names;
    onMainAdvancing([&] { names.setParamID(c.id); });
    unsigned char* data = nullptr;
    unsigned int size = 0;
    c.get(*bridge, &data, &size);
    ASSERT_NE(data, nullptr);
    QByteArray whole(reinterpret_cast<const char*>(data), qsizetype(size));
    delete[] data;
    QByteArray half = whole.left(whole.size() / 2);
    const QString cut = dir.filePath(QString::fromLatin1(c.effect) + " cut.qkpreset");
    const QString good = dir.filePath(QString::fromLatin1(c.effect) + ".qkpreset");
    ASSERT_TRUE(GmMBDFPreset::saveCustomPreset(cut, "Cut", c.effect, half, 2, 0));
    ASSERT_TRUE(GmMBDFPreset::saveCustomPreset(good, "Good", c.effect, whole, 2, 0));
    // Stored after the data was copied, so neither file carries "Vendor" and reading it back means
    // the area wasn't touched.
    storeName(c.key, c.channel, "\x01Vendor");
    // setName() rewrites a file it accepts, so the refused one is compared byte for byte.
    const QByteArray before = readFile(cut);

    EXPECT_FALSE(onMainAdvancing([&] { return c.load(*bridge, cut); }));
    EXPECT_FALSE(onMainAdvancing([&] { return names.setName(cut, c.channel); }));
    EXPECT_EQ(names.name(c.channel), QVariant(QByteArray("Vendor")));
    EXPECT_EQ(names.type(c.channel), QVariant(1));
    EXPECT_EQ(readFile(cut), before);

    EXPECT_TRUE(onMainAdvancing([&] { return c.load(*bridge, good); }));
    EXPECT_TRUE(onMainAdvancing([&] { return names.setName(good, c.channel); }));
    EXPECT_EQ(names.name(c.channel), QVariant(QByteArray("Good")));
  }
}

// The data is a complete mic EQ chunk, so the effect text alone is the reason to refuse.
TEST_F(AccessorsOverQK20, SetNameOfAFileOfAnotherEffectChangesNothing) {
  PresetNameAccessor names;
  onMainAdvancing([&] { names.setParamID(PresetNameID::PARAM_MIC_EQ_NAME); });
  storeName("mic_eq_name", 0, "\x01Vendor");
  QByteArray bytes = micEqBytes();
  const QString file = dir.filePath("Odd.qkpreset");
  ASSERT_TRUE(GmMBDFPreset::saveCustomPreset(file, "Odd", "SOMETHING ELSE", bytes, 2, 0));
  const QByteArray before = readFile(file);
  onMainAdvancing([&] { names.setName(file); });
  EXPECT_EQ(names.name(), QVariant(QByteArray("Vendor")));
  EXPECT_EQ(readFile(file), before);
}

// A second setParamID() must replace the first registration, or kept would be told twice when a
// mixer is bound again. The destroyed accessor must be gone from the bridge's notices, or they
// would reach freed memory.
TEST_F(AccessorsOverQK20, AReKeyedPresetNameAccessorIsToldOnceAndForgottenWhenDestroyed) {
  PresetNameAccessor kept;
  auto destroyed = std::make_unique<PresetNameAccessor>();
  onMainAdvancing([&] {
    kept.setParamID(PresetNameID::PARAM_MIC_EQ_NAME);
    kept.setParamID(PresetNameID::PARAM_GAME_EFFECT_NAME);
    destroyed->setParamID(PresetNameID::PARAM_MIC_EQ_NAME);
    destroyed->setParamID(PresetNameID::PARAM_MONITOR_EQ_NAME);
    destroyed.reset();
  });
  // Made after both ids were set, so it counts just what the unplugging and replugging cause.
  QSignalSpy told(&kept, &PresetNameAccessor::notifyParamIDChanged);
  unplug(bulktest::kLocation);
  // The counter runs on from the binding in SetUp(): it stands at 3 once the mixer is gone and at
  // 5 once the new one is bound.
  ASSERT_TRUE(runUntil([&] { return addRemoveSignals == 3; }));
  const devicetest::PluggedMixer again = plugMixer("QK20");
  ASSERT_TRUE(runUntil([&] { return addRemoveSignals == 5; }));
  EXPECT_EQ(told.count(), 1);
}

TEST_F(AccessorsOverQK20, FunctionCallsReachTheMixer) {
  FunctionAccessor functions;
  struct Case {
    const char* name;
    std::function<void()> call;
    HostRequestKind kind;
  };
  // The reset stands last because it starts the synchronisation again, whose requests would
  // otherwise fall into the next row's time.
  const Case cases[] = {
      {"save", [&] { functions.sendSaveConfig(QVariant(1)); }, HostRequestKind::SaveConfig},
      {"discard", [&] { functions.sendDiscardConfig(QVariant(4)); },
       HostRequestKind::DiscardConfig},
      {"dirty", [&] { functions.sendCheckDirty(QVariant(8)); }, HostRequestKind::CheckDirty},
      {"reset", [&] { functions.sendFunctionReset(); }, HostRequestKind::FactoryReset},
  };
  for (const Case& c : cases) {
    // Other messages may travel in the same time, so just the wanted kind is counted.
    EXPECT_GE(countOf(requestsDuring(mixer, c.call), c.kind), 1u) << c.name;
  }
}

// The data comes from the model the bridge already holds. The results are ignored; what counts is
// that the mixer receives no message at all.
TEST_F(AccessorsOverQK20, FetchingAnAreasDataSendsNothing) {
  FileAccessor files;
  const auto requests = requestsDuring(mixer, [&] {
    files.getMonitorEqPreset();
    files.getMicEqPreset();
    files.getPresetVoicePreset(1);
    files.getGameEffectPreset(QVariant(2));
  });
  EXPECT_TRUE(requests.empty());
}

}  // namespace
}  // namespace apptest
