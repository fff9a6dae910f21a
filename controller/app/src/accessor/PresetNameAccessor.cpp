/*
 * Reads and writes the preset name in the bound device's parameter memory, and loads preset files
 * into the device. The name parameter is looked up again through the bridge on each use, so no
 * device pointer is kept between calls. In setName the effect name found in the file chooses the
 * area, while paramID_ chooses the name parameter. The file's data is loaded, the name elements
 * are written, and the area is read back and saved to the same file, in that order.
 */
#include "PresetNameAccessor.h"

#include <QByteArray>
#include <QString>

#include "GmMBDFPreset.h"
#include "ParameterModelBridge.h"

namespace {

enum class Area { MicEq, PresetVoice, GameEffect, MonitorEq };

// The match is exact, including case. An unknown effect name gives no area, and setName then stops
// before it touches the device.
std::optional<Area> areaOf(const QString& effectName) {
  if (effectName == QLatin1String("MIC INPUT")) return Area::MicEq;
  if (effectName == QLatin1String("MIC EFFECT")) return Area::PresetVoice;
  if (effectName == QLatin1String("GAME EFFECT")) return Area::GameEffect;
  if (effectName == QLatin1String("MONITOR EQ")) return Area::MonitorEq;
  return std::nullopt;
}

// Into the device's memory only: nothing is sent. False when the model
// refuses the file's data.
bool load(ParameterModelBridge& bridge, Area area, const QString& path, int channel) {
  // The channel picks the block for preset voice and game effect; the other two areas take none.
  switch (area) {
    case Area::MicEq:
      return bridge.setMicEqPreset(path, false);
    case Area::PresetVoice:
      return bridge.setPresetVoicePreset(path, channel, false);
    case Area::GameEffect:
      return bridge.setGameEffectPreset(path, channel, false);
    case Area::MonitorEq:
      return bridge.setMonitorEqPreset(path, false);
  }
  return false;
}

// Hands over a buffer that the caller must free with delete[]. Without a device the bridge leaves
// data and size untouched, so the caller has to start with a null pointer.
void readBack(ParameterModelBridge& bridge, Area area, int channel, unsigned char** data,
              unsigned int* size) {
  switch (area) {
    case Area::MicEq:
      return bridge.getMicEqPreset(data, size);
    case Area::PresetVoice:
      return bridge.getPresetVoicePreset(data, size, channel);
    case Area::GameEffect:
      return bridge.getGameEffectPreset(data, size, channel);
    case Area::MonitorEq:
      return bridge.getMonitorEqPreset(data, size);
  }
}

}  // namespace

PresetNameAccessor::PresetNameAccessor(QObject* parent) : QObject(parent) {}

PresetNameAccessor::~PresetNameAccessor() {
  if (ParameterModelBridge* bridge = ParameterModelBridge::instance()) {
    bridge->removePresetObserver(this, paramID_);
  }
  release();
}

void PresetNameAccessor::setParamID(PresetNameID::ID id) {
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  // The bridge must not keep this accessor under an id it no longer has:
  // it would call it after its end.
  if (bridge != nullptr) bridge->removePresetObserver(this, paramID_);
  paramID_ = id;
  if (bridge == nullptr) return;
  bridge->addPresetObserver(this, id);
  // Covers an accessor added to an existing key, which the registry does not tell. The first one
  // on a new key may be told twice, which just repeats the change signal.
  if (bridge->instanceValid()) onInstanceAdded();
}

void PresetNameAccessor::onInstanceAdded() {
  emit notifyParamIDChanged();
}

void PresetNameAccessor::onInstanceRemoved() {
  release();
}

void PresetNameAccessor::release() {
  if (myValue_ != nullptr) disconnect(myValue_, nullptr, this, nullptr);
  myValue_ = nullptr;
}

void PresetNameAccessor::onMyValueChanged() {
  if (myValue_ != nullptr) emit valueChanged();
}

// Two lookups: the key gives an index, the index gives the parameter's ID. The result holds the
// device's own memory pointer, so use it within the call and do not store it.
std::optional<PresetNameAccessor::NameParameter> PresetNameAccessor::nameParameter() const {
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  if (bridge == nullptr) return std::nullopt;
  IModelInfo* info = bridge->info();
  IMemAPI* mem = bridge->mem();
  const QByteArray key = PresetNameID::infoKey(paramID_).toUtf8();
  if (info == nullptr || mem == nullptr || key.isEmpty()) return std::nullopt;
  uint16_t index = 0;
  uint16_t id = 0;
  uint16_t count = 0;
  if (!info->GetPrmIndex(&index, key.constData()) || !info->GetPrmData(&id, &count, index))
    return std::nullopt;
  return NameParameter{mem, id};
}

QVariant PresetNameAccessor::name(int channel) {
  const std::optional<NameParameter> parameter = nameParameter();
  if (!parameter) return 0;
  QByteArray bytes;
  // Element 0 is the attribute, so the name starts at 1: the elements 2, 'A', 'B', 0 give the name
  // "AB", and type returns 2. A failed read drops the bytes gathered so far.
  for (int element = 1; element < kNameElements; ++element) {
    int32_t value = 0;
    if (parameter->mem->GetPrm(parameter->id, uint16_t(channel), &value, uint16_t(element)) < 0)
      return 0;
    if (value == 0) break;
    bytes.append(char(value));
  }
  return bytes;
}

QVariant PresetNameAccessor::type(int channel) {
  const std::optional<NameParameter> parameter = nameParameter();
  int32_t value = 0;
  if (!parameter || parameter->mem->GetPrm(parameter->id, uint16_t(channel), &value, 0) < 0)
    return 0;
  return value;
}

bool PresetNameAccessor::setName(QVariant value, int channel) {
  const QString path = value.toString();
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  if (bridge == nullptr) return false;
  QString effect;
  if (!GmMBDFPreset::effectName(path, effect)) return false;
  const std::optional<Area> area = areaOf(effect);
  if (!area) return false;
  // A refused load ends here: the name and the file stay as they were, so
  // the file is never rewritten with what the area held before.
  if (!load(*bridge, *area, path, channel)) return false;
  QString shown;
  if (!GmMBDFPreset::friendlyName(path, shown, true)) return false;
  const std::optional<NameParameter> parameter = nameParameter();
  if (!parameter) return false;
  // The attribute, then the name; a longer name is cut at 127 bytes.
  const QByteArray bytes = shown.toUtf8();
  // All 128 elements are written, so nothing of a longer old name remains: an attribute and "Rock"
  // fill elements 0 to 4, and 5 to 127 become 0.
  for (int element = 0; element < kNameElements; ++element) {
    // The unsigned cast keeps UTF-8 bytes positive: 0xC3 is stored as 195, not as -61 where char
    // is signed.
    const int byte = element < bytes.size() ? uint8_t(bytes[element]) : 0;
    parameter->mem->SetPrm(parameter->id, uint16_t(channel), byte, uint16_t(element), 0, false);
  }
  unsigned char* data = nullptr;
  unsigned int size = 0;
  // Read back after the name is written, so that the saved data can carry the new name and
  // attribute.
  readBack(*bridge, *area, channel, &data, &size);
  if (data == nullptr) return false;
  // This copies the bytes, so the buffer can be freed before the file is written.
  QByteArray presetBytes(reinterpret_cast<const char*>(data), qsizetype(size));
  delete[] data;
  return GmMBDFPreset::savePreset(path, presetBytes);
}
