// The id enumerations as QML reads them, and the preset names' keys.

#include <MeterDataID.h>
#include <ParameterID.h>
#include <PresetNameID.h>
#include <ProductID.h>
#include <VelmorDeviceIds.h>
#include <gtest/gtest.h>

#include <QMetaEnum>

namespace {

// Reads the id enumerations through Qt's meta-object system, the way QML sees them, and pins the
// values other code relies on. The last test checks the text key that goes with a preset name id.
template <class Holder>
QMetaEnum idEnum() {
  return QMetaEnum::fromType<typename Holder::ID>();
}

TEST(Ids, ParameterIdsAreTheTablesPositions) {
  const QMetaEnum ids = idEnum<ParameterID>();
  // The end mark counts as a key: 375 parameters, 0 to 374, and PARAM_INDEX_MAX at 375.
  ASSERT_EQ(ids.keyCount(), 376);
  // Comparing value with position makes a gap, a duplicate or a changed order fail at the first id
  // it shifts.
  for (int i = 0; i < ids.keyCount(); ++i) EXPECT_EQ(ids.value(i), i) << ids.key(i);
  struct Named {
    const char* name;
    int value;
  };
  for (const Named& n : {Named{"PARAM_MIC_P48V_ONF", 0}, Named{"PARAM_MIC_GATE_THRESHOLD", 4},
                         Named{"PARAM_PRESET_VOICE_ONF1", 44}, Named{"PARAM_LED_BRIGHTNESS", 260},
                         Named{"PARAM_DIRTY_FLAG_MIC", 264},
                         Named{"PARAM_TO_PC_MUTE_STREAMING", 374}, Named{"PARAM_INDEX_MAX", 375}}) {
    // An unknown name gives -1, so a renamed id fails here too.
    EXPECT_EQ(ids.keyToValue(n.name), n.value) << n.name;
  }
}

TEST(Ids, TheSmallEnumerationsCountTheirTables) {
  EXPECT_EQ(idEnum<MeterDataID>().keyCount(), 7);
  EXPECT_EQ(idEnum<MeterDataID>().keyToValue("PARAM_STREAM_MIX"), 5);
  EXPECT_EQ(MeterDataID::PARAM_INDEX_MAX, 6);
  EXPECT_EQ(idEnum<PresetNameID>().keyToValue("PARAM_MONITOR_EQ_NAME"), 3);
  EXPECT_EQ(PresetNameID::PARAM_INDEX_MAX, 4);
  EXPECT_EQ(idEnum<ProductID>().keyToValue("PID_QK10"), velmor_ids::kQK10ProductId);
  EXPECT_EQ(idEnum<ProductID>().keyToValue("PID_QK20"), velmor_ids::kQK20ProductId);
  EXPECT_NE(ProductID::PID_QK10, ProductID::PID_QK20);
  EXPECT_EQ(ProductID::PID_INDEX_MAX, 65535);
}

TEST(Ids, PresetNamesHaveTheirDeviceKeys) {
  struct Key {
    int id;
    const char* key;
  };
  // Id 4 is PARAM_INDEX_MAX; it and values outside the enumeration give an empty key.
  for (const Key& k : {Key{0, "mic_eq_name"}, Key{1, "pre_vic_name"}, Key{2, "game_fx_name"},
                       Key{3, "mon_eq_name"}, Key{4, ""}, Key{-1, ""}, Key{1000, ""}}) {
    EXPECT_EQ(PresetNameID::infoKey(PresetNameID::ID(k.id)), QString::fromLatin1(k.key)) << k.id;
  }
}

}  // namespace
