/*
 * Passes file and preset requests from QML on to the bridge, which is looked up anew on each call
 * and may be absent. Backup paths are first turned from URLs into local paths, while preset paths
 * go through as they come. The getters without a result share one helper that owns and frees the
 * buffer.
 */
#include "FileAccessor.h"

#include <QUrl>

#include "ParameterModelBridge.h"

namespace {

// A plain path without the file scheme is not a local file URL either and also ends up empty.
QString localPathOf(const QVariant& url) {
  const QUrl parsed(url.toString(), QUrl::TolerantMode);
  return parsed.isLocalFile() ? parsed.toLocalFile() : QString();
}

// The getter hands over an array made with new[], which this function then owns. The pointer
// starts as null, so a getter that delivers nothing leaves a delete without effect.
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

bool FileAccessor::setMonitorEqPreset(QVariant path, bool bSend) {
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  return bridge != nullptr && bridge->setMonitorEqPreset(path, bSend);
}

bool FileAccessor::setMicEqPreset(QVariant path) {
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  // The send flag is fixed to true here and for the voice preset; the monitor and game effect
  // calls let QML choose.
  return bridge != nullptr && bridge->setMicEqPreset(path, true);
}

bool FileAccessor::setPresetVoicePreset(QVariant path, QVariant blockNum) {
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  // A block number that does not convert to an integer goes on as 0.
  return bridge != nullptr && bridge->setPresetVoicePreset(path, blockNum.toInt(), true);
}

bool FileAccessor::setGameEffectPreset(QVariant path, QVariant blockNum, bool bSend) {
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  return bridge != nullptr && bridge->setGameEffectPreset(path, blockNum.toInt(), bSend);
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
  // Capturing blockNum by reference is fine because the helper calls the lambda before it returns.
  fetchAndRelease([&](ParameterModelBridge& bridge, unsigned char** data, unsigned int* size) {
    bridge.getPresetVoicePreset(data, size, blockNum.toInt());
  });
}

void FileAccessor::getGameEffectPreset(QVariant blockNum) {
  fetchAndRelease([&](ParameterModelBridge& bridge, unsigned char** data, unsigned int* size) {
    bridge.getGameEffectPreset(data, size, blockNum.toInt());
  });
}

bool FileAccessor::mixerBound() {
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  return bridge != nullptr && bridge->instanceValid();
}
