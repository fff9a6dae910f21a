#pragma once
// An effect area of the mixer as the preset store saves it: the effect kind
// the operations take (0 microphone EQ, 1 voice preset, 2 game effect, 3
// monitor EQ), its effect name, and its chunk bytes fetched from the bridge.

#include <QByteArray>
#include <QString>
#include <optional>

class ParameterModelBridge;

class PresetArea {
 public:
  enum Kind { MicEq = 0, VoicePreset = 1, GameEffect = 2, MonitorEq = 3 };

  // None for a kind outside 0 to 3.
  static std::optional<Kind> fromInt(int kind);
  static QString effectName(Kind kind);
  // The bound mixer's bytes of the area (the block for the voice preset and
  // the game effect); empty without a device. The bridge's copy is released
  // here.
  static QByteArray fetch(ParameterModelBridge& bridge, Kind kind, int block);
};
