#pragma once
// The controller's preset library, the QML singleton GmPreset: where the
// preset files live, their lists for the views, the mixer's current settings
// saved into them, copies, imports, renames, deletes, and the export to a
// folder the user picks with its overwrite question. Nothing is kept between
// calls: every listing reads the folders, every query opens the file anew.
// GUI thread only, except exportFiles, which runs on a pool thread.

#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWaitCondition>
#include <atomic>
#include <optional>

class QDir;
class QJSEngine;
class QQmlEngine;

// The effect names stored in every preset file's information block.
inline const QString micInput = QStringLiteral("MIC INPUT");
inline const QString micEffect = QStringLiteral("MIC EFFECT");
inline const QString gameEffect = QStringLiteral("GAME EFFECT");
inline const QString monitorEq = QStringLiteral("MONITOR EQ");

inline const QString PresetFilter = QStringLiteral("*.qkpreset");
inline const QString PresetExtension = QStringLiteral(".qkpreset");
inline const QString PresetFileFilter = QStringLiteral("Preset File (*.preset)");

class GmPreset : public QObject {
  Q_OBJECT

 public:
  // A preset area with its category folder (PresetCategory.h). Of a fixed
  // type, so any number QML passes is a value the operations can refuse.
  enum CATEGORY_OF_PresetType : int {
    PresetType_HeadphoneVender = 0,
    PresetType_HeadphoneUser = 1,
    PresetType_GameFxVender = 2,
    PresetType_GameFxUser = 3,
    PresetType_MicFx = 4,
    PresetType_MicInput = 5,
    PresetType_GameFx = 6,
    PresetType_Headphone = 7,
  };
  Q_ENUM(CATEGORY_OF_PresetType)
  enum PresetType : int { Vender = 0, User = 1, All = 2 };
  Q_ENUM(PresetType)

  static GmPreset* instance();
  static QObject* qmlInstance(QQmlEngine* engine, QJSEngine* scriptEngine);

  // Test seam: the folder taken as the running executable's; empty restores it.
  static void setExecutableFolderForTesting(const QString& folder);

  // Folders, names and per-file queries.
  // The store's start: tidies what cut writes left in both preset trees, then
  // installs the application's own presets where none are yet.
  Q_INVOKABLE void installUserPreset();
  static void copyPath(const QString& source, const QString& destination);
  // Empty when the simulated root is not set, so nothing outside it is touched.
  Q_INVOKABLE QString presetPass(bool dirType, QString presetPath);
  Q_INVOKABLE QString pass(QString dstPath);
  Q_INVOKABLE QString fileName(QString filePath);
  Q_INVOKABLE QString friendlyName(QString fullpath);
  Q_INVOKABLE QString uuid(QString fullpath);
  Q_INVOKABLE bool isCopyPresetData(QString fullpath);
  Q_INVOKABLE bool isEffectPreset(QString fullpath, int effectType);
  static QString createUUID();

  // Lists and name checks.
  static void appendPresetList(const QDir& dir, const QString& filter, QList<QVariant>& list);
  QList<QVariant> _presetList(const QString& presetPath, const QString& filter);
  QList<QVariant> _venderPresetList(const QString& presetPath, const QString& filter);
  QList<QVariant> _userPresetList(const QString& presetPath, const QString& filter);
  Q_INVOKABLE QList<QVariant> presetList(CATEGORY_OF_PresetType type,
                                         QStringList savedUuidList = QStringList());
  Q_INVOKABLE QStringList uuidListFrom(QList<QJsonObject> presetList);
  Q_INVOKABLE bool isFriend(QString fullFilePath, QString friendlyName, bool pathCheck = true);
  Q_INVOKABLE bool setFrieandName(QString fullFilePath, QString friendlyName,
                                  bool venderType = false);

  // The mixer's current settings saved into preset files.
  Q_INVOKABLE bool overwritePreset(QString fullFilePath, int presetType, int blockNum = 0);
  Q_INVOKABLE bool createPreset(CATEGORY_OF_PresetType type, int dirType, int customType,
                                QString commFriend, bool venderType);
  Q_INVOKABLE bool saveButtonPreset(QString fullFilePath, QString friendlyName, int presetType = 0,
                                    int blockNum = 0, bool venderType = false, bool bNew = false);
  Q_INVOKABLE bool saveCustomPreset(CATEGORY_OF_PresetType type, int dirType = 0,
                                    int customType = 0, QString commFriend = QString(),
                                    bool venderType = false);

  // Copies, imports, renames and deletes.
  Q_INVOKABLE bool copyFileToFolder(QString fullpath, QString presetPath, int dirType,
                                    bool copyType = false);
  Q_INVOKABLE bool copyFile(QString fullpath, QString newPath, bool copyType = false,
                            bool newPresetType = false, QString venderPath = QString());
  Q_INVOKABLE bool renameFile(QString fullpath, QString uuid);
  Q_INVOKABLE bool deleteFile(QString fullpath);
  Q_INVOKABLE QString createNewFilename(QString filePath);
  Q_INVOKABLE QString createVenderNewFilename(QString filePath, QString presetPath);

  // The export with its overwrite question. One batch at a time: a second
  // exportFiles while one runs answers false at once and exports nothing.
  Q_INVOKABLE bool exportFiles(QStringList orgList, QStringList flList, bool gameExport);
  Q_INVOKABLE bool exportFile(QString fullpath, QString newPath);
  // Empty when the display name cannot be made one file-name component.
  Q_INVOKABLE QString createExportFilename(QString srcPath, QString filePath);
  // The answers are written under the mutex, so a call made while the batch
  // holds it waits until the batch waits for the answer.
  Q_INVOKABLE void setOverWrite(bool overwrite = false);
  Q_INVOKABLE void setSkip(bool skip);
  Q_INVOKABLE void waitApp();
  Q_INVOKABLE void wakeApp();
  Q_INVOKABLE void lockMutex();
  Q_INVOKABLE void unlockMutex();

 signals:
  void existGameSignal(QString name);
  void exportErrorGameSignal();
  void existHpSignal(QString name);
  void exportErrorHpSignal();

 private:
  GmPreset() = default;

  QString categoryFolder(bool user, CATEGORY_OF_PresetType type);
  // The user folder (dirType 1) or the vendor folder (0) of a save; other
  // folders are refused.
  static std::optional<bool> userFolder(int dirType);
  // The folder an import goes to: the vendor (dirType 0) or the user (1)
  // folder of the category path, or the path itself (2), which a fixed
  // folder's path finds below the simulated root. Empty for any other
  // dirType, which no page passes.
  QString importFolder(int dirType, const QString& presetPath);
  // A fresh UUID file name in the folder; the extension with its dot.
  static QString newUuidPath(const QString& folder, const QString& extension);
  // Under mutex: waits until the next answer, or returns at once once the
  // application quits.
  void awaitAnswer();
  // Under mutex: the error signal of the batch's kind, then its answer.
  void reportExportError(bool gameExport);
  // The application quits: a waiting batch is answered skip-all.
  void answerSkipAll();

  QWaitCondition waitCondition;
  QMutex mutex;
  bool overwrite = false;
  bool skip = false;
  // Under mutex: advanced by every answer, so a spurious wake is no answer.
  quint64 answers_ = 0;
  bool quitting_ = false;
  std::atomic<bool> exporting_{false};
};
