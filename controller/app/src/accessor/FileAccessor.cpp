#include "FileAccessor.h"

#include <QUrl>

#include "ParameterModelBridge.h"

namespace {

QString localPathOf(const QVariant& url) {
  const QUrl parsed(url.toString(), QUrl::TolerantMode);
  return parsed.isLocalFile() ? parsed.toLocalFile() : QString();
}

template <class Get>
void fetchAndRelease(Get get) {
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  if (bridge == nullptr) return;
  unsigned char* data = nullptr;
  unsigned int size = 0;
  get(*bridge, &data, &size);
  delete[] data;
}

}  // namespace

FileAccessor::FileAccessor(QObject* parent) : QObject(parent) {}

bool FileAccessor::setBackupData(QVariant path) {
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  return bridge != nullptr && bridge->setBackupData(localPathOf(path));
}

bool FileAccessor::getBackupData(QVariant path) {
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  return bridge != nullptr && bridge->getBackupData(localPathOf(path));
}

void FileAccessor::setMonitorEqPreset(QVariant path, bool bSend) {
  if (ParameterModelBridge* bridge = ParameterModelBridge::instance())
    bridge->setMonitorEqPreset(path, bSend);
}

void FileAccessor::setMicEqPreset(QVariant path) {
  if (ParameterModelBridge* bridge = ParameterModelBridge::instance())
    bridge->setMicEqPreset(path, true);
}

void FileAccessor::setPresetVoicePreset(QVariant path, QVariant blockNum) {
  if (ParameterModelBridge* bridge = ParameterModelBridge::instance())
    bridge->setPresetVoicePreset(path, blockNum.toInt(), true);
}

void FileAccessor::setGameEffectPreset(QVariant path, QVariant blockNum, bool bSend) {
  if (ParameterModelBridge* bridge = ParameterModelBridge::instance())
    bridge->setGameEffectPreset(path, blockNum.toInt(), bSend);
}

void FileAccessor::getMonitorEqPreset() {
  fetchAndRelease([](ParameterModelBridge& bridge, unsigned char** data, unsigned int* size) {
    bridge.getMonitorEqPreset(data, size);
  });
}

void FileAccessor::getMicEqPreset() {
  fetchAndRelease([](ParameterModelBridge& bridge, unsigned char** data, unsigned int* size) {
    bridge.getMicEqPreset(data, size);
  });
}

void FileAccessor::getPresetVoicePreset(QVariant blockNum) {
  fetchAndRelease([&](ParameterModelBridge& bridge, unsigned char** data, unsigned int* size) {
    bridge.getPresetVoicePreset(data, size, blockNum.toInt());
  });
}

void FileAccessor::getGameEffectPreset(QVariant blockNum) {
  fetchAndRelease([&](ParameterModelBridge& bridge, unsigned char** data, unsigned int* size) {
    bridge.getGameEffectPreset(data, size, blockNum.toInt());
  });
}
