#pragma once
// Preset files (one effect area of the mixer with its display name,
// attribute and UUID) and backup files (the whole scene), built, read and
// rewritten as block files. The device bytes inside are stored and handed
// back unchanged. All operations are static; the writers take the product
// id and the versions from the bridge and answer false without one.

#include <QByteArray>
#include <QString>

#include "GmMBDF.h"

inline const char block1_Tag1[] = "#VELMOR MBDF";
inline const char block1_Tag2[] = "Preset";
inline const char block1_ProductName[] = "QK";
inline const char block2_Tag1[] = "#FILE";
inline const char block2_Tag2[] = "Property";
inline const char block2_AppName[] = "Velmor QK Controller";
inline const char block3_Tag1[] = "#PRESET INFO";
inline const char block3_Tag2[] = "General";
inline const char block4_Tag1[] = "#PRESET DATA";
inline const char block4_Tag2[] = "ChunkList";
inline const char block4_Tag3[] = "Plst";
inline const char block5_Tag1[] = "#PRESET DATA";
inline const char block5_Tag2[] = "ChunkData";
inline const char block6_Tag1[] = "#END";
inline const char block6_Tag2[] = "";
inline const char block1_Tag1_bk[] = "#VELMOR MBDF";
inline const char block1_Tag2_bk[] = "Backup";
inline const char block1_ProductName_bk[] = "QK10";
inline const char block2_Tag1_bk[] = "#FILE";
inline const char block2_Tag2_bk[] = "Property";
inline const char block2_AppName_bk[] = "Velmor QK Controller";
inline const char block3_Tag1_bk[] = "#CONSOLE";
inline const char block3_Tag2_bk[] = "ChunkList";
inline const char block3_Tag3_bk[] = "Clst";
inline const char block4_Tag1_bk[] = "#CONSOLE";
inline const char block4_Tag2_bk[] = "ChunkData";
inline const char block5_Tag1_bk[] = "#END";
inline const char block5_Tag2_bk[] = "";

class GmMBDFPreset : public GmMBDF {
  Q_OBJECT

 public:
  explicit GmMBDFPreset(QObject* parent = nullptr);

  // Readers: false for a missing or unreadable file or a missing or short
  // block; the out argument changes only on success.
  static bool presetData(const QString& path, QByteArray& data);
  static bool backupData(const QString& path, QByteArray& data);
  // The display name, with the attribute byte in front when asked (the form
  // the device's preset-name parameter holds), decoded leniently.
  static bool friendlyName(const QString& path, QString& name, bool withAttribute);
  static bool friendNameAttribute(const QString& path, char& attribute);
  static bool effectName(const QString& path, QString& effect);
  static bool isEffectPreset(const QString& path, const QString& effect);
  // All 36 bytes of the UUID field, zero bytes included; false for a backup.
  static bool uuid(const QString& path, QString& uuid);
  static bool isCopyPresetData(const QString& path);

  // Writers.
  static bool saveCustomPreset(const QString& path, const QString& name, const QString& effectName,
                               QByteArray& data, int attribute, int fileValue);
  static bool saveExistingCustomPreset(const QString& path, const QString& name,
                                       const QString& effectName, QByteArray& data, int attribute,
                                       int fileValue);
  static bool savePreset(const QString& path, QByteArray& data);
  static bool setFriendlyName(const QString& path, const QString& name, bool venderType);
  static bool saveBackup(const QString& path, QByteArray& data);
  static bool saveExistingBackup(const QString& path, QByteArray& data);
  static bool copyFile(const QString& sourcePath, const QString& targetPath, const QString& name,
                       bool copyFlag);
  static bool renameFile(const QString& oldPath, const QString& newPath, const QString& uuid);

 private:
  static bool readBlock(const QString& path, const char* tag1, const char* tag2, int minimumSize,
                        QByteArray& data);
};
