/*
 * Turns an effect kind into its name and its current bytes. Callers with a plain number pass it
 * through fromInt() first, because the other two methods take the kind as valid.
 */
#include "PresetArea.h"

#include "GmPreset.h"
#include "ParameterModelBridge.h"

std::optional<PresetArea::Kind> PresetArea::fromInt(int kind) {
  if (kind < MicEq || kind > MonitorEq) return std::nullopt;
  return Kind(kind);
}

QString PresetArea::effectName(Kind kind) {
  switch (kind) {
    case MicEq:
      return micInput;
    case VoicePreset:
      return micEffect;
    case GameEffect:
      return gameEffect;
    case MonitorEq:
      break;
  }
  return monitorEq;
}

// The getter hands over an array that must be freed here with delete[], so the bytes are copied
// first. A null pointer gives an empty result, and block is ignored for both EQs.
QByteArray PresetArea::fetch(ParameterModelBridge& bridge, Kind kind, int block) {
  unsigned char* data = nullptr;
  unsigned int size = 0;
  switch (kind) {
    case MicEq:
      bridge.getMicEqPreset(&data, &size);
      break;
    case VoicePreset:
      bridge.getPresetVoicePreset(&data, &size, block);
      break;
    case GameEffect:
      bridge.getGameEffectPreset(&data, &size, block);
      break;
    case MonitorEq:
      bridge.getMonitorEqPreset(&data, &size);
      break;
  }
  QByteArray bytes;
  if (data != nullptr) bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
  delete[] data;
  return bytes;
}
