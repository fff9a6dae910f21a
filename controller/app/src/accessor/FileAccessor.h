#pragma once
// QML's entry points for loading backup and preset files into the device and
// storing the device's backup into a file, through the bridge; without one
// they do nothing, and the backup calls answer false. GUI thread only.

#include <QObject>
#include <QVariant>

class FileAccessor : public QObject {
  Q_OBJECT

 public:
  explicit FileAccessor(QObject* parent = nullptr);

  // Backup paths are file URLs (what the file dialogs deliver); one that is
  // not a local file becomes an empty path.
  Q_INVOKABLE bool setBackupData(QVariant path);
  Q_INVOKABLE bool getBackupData(QVariant path);
  // Preset paths are plain file paths. False when the file cannot be read
  // or the model refuses its data.
  Q_INVOKABLE bool setMonitorEqPreset(QVariant path, bool bSend = true);
  Q_INVOKABLE bool setMicEqPreset(QVariant path);
  Q_INVOKABLE bool setPresetVoicePreset(QVariant path, QVariant blockNum);
  Q_INVOKABLE bool setGameEffectPreset(QVariant path, QVariant blockNum, bool bSend = true);
  // Ask for a copy of the area's data and release it; nothing reaches QML.
  Q_INVOKABLE void getMonitorEqPreset();
  Q_INVOKABLE void getMicEqPreset();
  Q_INVOKABLE void getPresetVoicePreset(QVariant blockNum);
  Q_INVOKABLE void getGameEffectPreset(QVariant blockNum);
  // A mixer is bound: a preset load that answered false was refused by it.
  Q_INVOKABLE bool mixerBound();
};
