#pragma once
// The preset-name strings the mixer keeps (current microphone EQ, voice,
// game effect and monitor EQ preset), with the parameter key of each.

#include <QObject>
#include <QString>

class PresetNameID : public QObject {
  Q_OBJECT

 public:
  enum ID : int {
    PARAM_MIC_EQ_NAME = 0,
    PARAM_PRESET_VOICE_NAME = 1,
    PARAM_GAME_EFFECT_NAME = 2,
    PARAM_MONITOR_EQ_NAME = 3,
    PARAM_INDEX_MAX = 4,
  };
  Q_ENUM(ID)

  explicit PresetNameID(QObject* parent = nullptr);
  ~PresetNameID() override = default;

  // The device's parameter key of the name; empty for any other value.
  static QString infoKey(ID id);
};
