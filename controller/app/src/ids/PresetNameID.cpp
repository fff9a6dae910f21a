/*
 * Looks up the device's parameter key for a preset name in a table built on the first call.
 */
#include "PresetNameID.h"

#include <map>

PresetNameID::PresetNameID(QObject* parent) : QObject(parent) {}

QString PresetNameID::infoKey(ID id) {
  static const std::map<int, QString> keys = {
      {PARAM_MIC_EQ_NAME, QStringLiteral("mic_eq_name")},
      {PARAM_PRESET_VOICE_NAME, QStringLiteral("pre_vic_name")},
      {PARAM_GAME_EFFECT_NAME, QStringLiteral("game_fx_name")},
      {PARAM_MONITOR_EQ_NAME, QStringLiteral("mon_eq_name")},
  };
  // PARAM_INDEX_MAX has no entry, so it gives a null QString.
  const auto found = keys.find(id);
  return found != keys.end() ? found->second : QString();
}
