/*
 * Turns preset and backup files into values and back. The readers go through readBlock, which
 * opens the file anew and checks the size of one block. The writers list the whole new file as
 * blocks, each either built from fresh bytes or kept from an existing file, and hand the list to
 * MbdfFileWriter: create for a path that must not exist yet, rewrite for one that must. Nothing is
 * held between calls but the files themselves, and a writer that keeps blocks depends on the old
 * file still containing them.
 */
#include "GmMBDFPreset.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QUuid>

#include "MbdfFileWriter.h"
#include "ParameterModelBridge.h"
#include "PresetBlockBuilder.h"

namespace {

// The readers' smallest blocks.
constexpr int kMinimumChunkData = 9;
constexpr int kMinimumInfo = 81;
constexpr int kMinimumEffectInfo = 65;
constexpr int kMinimumHeader = 81;
constexpr int kUserPreset = 2;
constexpr int kInfoZeroByte = 69;

using Blocks = std::vector<MbdfBlock>;

// Without data the writer looks the block up by these tags in the source file; if it is not found
// there, the whole write fails and not just this block.
MbdfBlock kept(const char* tag1, const char* tag2) {
  return {QString::fromUtf8(tag1), QString::fromUtf8(tag2), std::nullopt};
}

// Empty data still counts as data, so the end block is written with length 0 rather than looked up
// in the source.
MbdfBlock built(const char* tag1, const char* tag2, const QByteArray& data) {
  return {QString::fromUtf8(tag1), QString::fromUtf8(tag2), data};
}

QString mainFirmware(ParameterModelBridge& bridge) {
  return bridge.firmwareVersion(ParameterModelBridge::MainID).toString();
}

QString timeOfDay(const QString& format) {
  return QLocale::c().toString(QTime::currentTime(), format);
}

// The bytes up to the first zero byte.
QByteArray untilZero(const QByteArray& bytes) {
  const qsizetype end = bytes.indexOf('\0');
  // A field filled to its last byte has no zero byte and is returned in full.
  return end < 0 ? bytes : bytes.left(end);
}

}  // namespace

GmMBDFPreset::GmMBDFPreset(QObject* parent) : GmMBDF(parent) {}

bool GmMBDFPreset::readBlock(const QString& path, const char* tag1, const char* tag2,
                             int minimumSize, QByteArray& data) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // findChunk may fill this before the size turns out too small, so the caller's data is set only
  // after both checks.
  QByteArray block;
  if (!findChunk(file, QString::fromUtf8(tag1), QString::fromUtf8(tag2), block) ||
      block.size() < minimumSize)
    return false;
  data = block;
  return true;
}

bool GmMBDFPreset::presetData(const QString& path, QByteArray& data) {
  QByteArray block;
  // The chunk list carries the same first tag as this block; only the second tag, "ChunkData"
  // against "ChunkList", tells them apart.
  if (!readBlock(path, block5_Tag1, block5_Tag2, kMinimumChunkData, block)) return false;
  data = block.mid(PresetBlockBuilder::kChunkPrefixSize);
  return true;
}

bool GmMBDFPreset::backupData(const QString& path, QByteArray& data) {
  QByteArray block;
  // In a backup the device bytes are in the fourth block, under "#CONSOLE"; a preset file has no
  // such tag, so its path gives false here.
  if (!readBlock(path, block4_Tag1_bk, block4_Tag2_bk, kMinimumChunkData, block)) return false;
  data = block.mid(PresetBlockBuilder::kChunkPrefixSize);
  return true;
}

bool GmMBDFPreset::friendlyName(const QString& path, QString& name, bool withAttribute) {
  QByteArray info;
  if (!readBlock(path, block3_Tag1, block3_Tag2, kMinimumInfo, info)) return false;
  const int from = withAttribute ? PresetBlockBuilder::kInfoAttributeOffset
                                 : PresetBlockBuilder::kInfoNameOffset;
  // The text ends at the first zero byte after the chosen offset, so with withAttribute set an
  // attribute of 0 gives an empty name.
  name = QString::fromUtf8(untilZero(info.mid(from)));
  return true;
}

bool GmMBDFPreset::friendNameAttribute(const QString& path, char& attribute) {
  QByteArray info;
  if (!readBlock(path, block3_Tag1, block3_Tag2, kMinimumInfo, info)) return false;
  attribute = info[PresetBlockBuilder::kInfoAttributeOffset];
  return true;
}

bool GmMBDFPreset::effectName(const QString& path, QString& effect) {
  QByteArray info;
  // The effect name stands at the very start of the information block, so a block of 65 bytes is
  // enough here, where the display name needs 81.
  if (!readBlock(path, block3_Tag1, block3_Tag2, kMinimumEffectInfo, info)) return false;
  effect = QString::fromUtf8(untilZero(info));
  return true;
}

bool GmMBDFPreset::isEffectPreset(const QString& path, const QString& effect) {
  QString stored;
  // False also stands for a file that could not be read, so it does not prove that the preset
  // belongs to another effect.
  return effectName(path, stored) && stored == effect;
}

bool GmMBDFPreset::uuid(const QString& path, QString& uuid) {
  QByteArray header;
  if (!readBlock(path, block1_Tag1, block1_Tag2, kMinimumHeader, header)) return false;
  uuid =
      QString::fromUtf8(header.mid(PresetBlockBuilder::kUuidOffset, PresetBlockBuilder::kUuidSize));
  return true;
}

bool GmMBDFPreset::isCopyPresetData(const QString&) {
  return true;
}

bool GmMBDFPreset::saveCustomPreset(const QString& path, const QString& name,
                                    const QString& effectName, QByteArray& data, int attribute,
                                    int fileValue) {
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  if (bridge == nullptr) return false;
  // create refuses an existing path, so overwriting has to take the rewrite route. fileValue has
  // no effect there, because the "#FILE" block is kept.
  if (QFileInfo::exists(path))
    return saveExistingCustomPreset(path, name, effectName, data, attribute, fileValue);
  if (data.isEmpty()) return false;
  // A new file has no earlier name to fall back on, so an empty one becomes the time of day, such
  // as 14:05:09.
  const QString shown = name.isEmpty() ? timeOfDay(QStringLiteral("hh:mm:ss")) : name;
  const QString firmware = mainFirmware(*bridge);
  // The list order is the order in the file, and the "#END" block must stay last for
  // GmMBDF::isWhole to accept the result. The UUID in the header is the file name without its last
  // suffix, which ties a new preset's identity to its path.
  return MbdfFileWriter::create(
      path, nullptr,
      Blocks{built(block1_Tag1, block1_Tag2,
                   PresetBlockBuilder::header(QString::fromUtf8(block1_ProductName), firmware,
                                              bridge->productId(),
                                              QFileInfo(path).completeBaseName())),
             built(block2_Tag1, block2_Tag2,
                   PresetBlockBuilder::file(QString::fromUtf8(block2_AppName),
                                            bridge->applicationVersion(),
                                            QDateTime::currentDateTime(), fileValue)),
             built(block3_Tag1, block3_Tag2,
                   PresetBlockBuilder::info(effectName, firmware, shown, attribute)),
             built(block4_Tag1, block4_Tag2,
                   PresetBlockBuilder::chunkList(QString::fromUtf8(block4_Tag3))),
             built(block5_Tag1, block5_Tag2, PresetBlockBuilder::chunkData(data, false)),
             built(block6_Tag1, block6_Tag2, QByteArray())});
}

bool GmMBDFPreset::saveExistingCustomPreset(const QString& path, const QString& name,
                                            const QString& effectName, QByteArray& data,
                                            int attribute, int) {
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  if (bridge == nullptr || data.isEmpty()) return false;
  QString shown = name;
  // An empty name keeps the stored one. It is read without its attribute byte because the
  // attribute is passed to the new information block separately.
  if (shown.isEmpty() && !friendlyName(path, shown, false)) return false;
  // Keeping the first block preserves the UUID, so the preset remains the same one after its
  // contents change.
  return MbdfFileWriter::rewrite(
      path,
      Blocks{kept(block1_Tag1, block1_Tag2), kept(block2_Tag1, block2_Tag2),
             built(block3_Tag1, block3_Tag2,
                   PresetBlockBuilder::info(effectName, mainFirmware(*bridge), shown, attribute)),
             kept(block4_Tag1, block4_Tag2),
             built(block5_Tag1, block5_Tag2, PresetBlockBuilder::chunkData(data, false)),
             built(block6_Tag1, block6_Tag2, QByteArray())});
}

bool GmMBDFPreset::savePreset(const QString& path, QByteArray& data) {
  if (ParameterModelBridge::instance() == nullptr || data.isEmpty()) return false;
  // Only the device bytes are replaced; display name, attribute, effect name and UUID come over
  // from the old file. A path that does not exist fails, as rewrite has to open it first.
  return MbdfFileWriter::rewrite(
      path, Blocks{kept(block1_Tag1, block1_Tag2), kept(block2_Tag1, block2_Tag2),
                   kept(block3_Tag1, block3_Tag2), kept(block4_Tag1, block4_Tag2),
                   built(block5_Tag1, block5_Tag2, PresetBlockBuilder::chunkData(data, false)),
                   built(block6_Tag1, block6_Tag2, QByteArray())});
}

bool GmMBDFPreset::setFriendlyName(const QString& path, const QString& name, bool venderType) {
  if (ParameterModelBridge::instance() == nullptr || name.isEmpty()) return false;
  // A damaged or foreign file's short information block is refused.
  QByteArray old;
  if (!readBlock(path, block3_Tag1, block3_Tag2, kMinimumInfo, old)) return false;
  // Passes 2 for a user preset, or 2 - 1 = 1 when venderType is set. The effect name and other old
  // contents are available to the builder through the old block.
  QByteArray info = PresetBlockBuilder::infoFrom(old, name, kUserPreset - (venderType ? 1 : 0));
  // Set after infoFrom, so it overrides whatever the new block holds at this byte.
  info[kInfoZeroByte] = '\0';
  return MbdfFileWriter::rewrite(
      path, Blocks{kept(block1_Tag1, block1_Tag2), kept(block2_Tag1, block2_Tag2),
                   built(block3_Tag1, block3_Tag2, info), kept(block4_Tag1, block4_Tag2),
                   kept(block5_Tag1, block5_Tag2), built(block6_Tag1, block6_Tag2, QByteArray())});
}

bool GmMBDFPreset::saveBackup(const QString& path, QByteArray& data) {
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  if (bridge == nullptr) return false;
  // An existing backup keeps its header and with it its UUID; the random one below is made only
  // for a new file.
  if (QFileInfo::exists(path)) return saveExistingBackup(path, data);
  if (data.isEmpty()) return false;
  // A UUID without braces has 32 digits and 4 hyphens, exactly the 36 bytes of the UUID field.
  // Unlike a preset's, it does not depend on the file name.
  return MbdfFileWriter::create(
      path, nullptr,
      Blocks{built(block1_Tag1_bk, block1_Tag2_bk,
                   PresetBlockBuilder::header(QString::fromUtf8(block1_ProductName_bk),
                                              mainFirmware(*bridge), bridge->productId(),
                                              QUuid::createUuid().toString(QUuid::WithoutBraces))),
             built(block2_Tag1_bk, block2_Tag2_bk,
                   PresetBlockBuilder::file(QString::fromUtf8(block2_AppName_bk),
                                            bridge->applicationVersion(),
                                            QDateTime::currentDateTime(), 0)),
             built(block3_Tag1_bk, block3_Tag2_bk,
                   PresetBlockBuilder::chunkList(QString::fromUtf8(block3_Tag3_bk))),
             built(block4_Tag1_bk, block4_Tag2_bk, PresetBlockBuilder::chunkData(data, false)),
             built(block5_Tag1_bk, block5_Tag2_bk, QByteArray())});
}

bool GmMBDFPreset::saveExistingBackup(const QString& path, QByteArray& data) {
  if (ParameterModelBridge::instance() == nullptr || data.isEmpty()) return false;
  // The backup tags differ from the preset ones, so a preset file at this path lacks the kept
  // "Backup" header block and the rewrite fails, leaving that file as it was.
  return MbdfFileWriter::rewrite(
      path,
      Blocks{kept(block1_Tag1_bk, block1_Tag2_bk), kept(block2_Tag1_bk, block2_Tag2_bk),
             kept(block3_Tag1_bk, block3_Tag2_bk),
             built(block4_Tag1_bk, block4_Tag2_bk, PresetBlockBuilder::chunkData(data, false)),
             built(block5_Tag1_bk, block5_Tag2_bk, QByteArray())});
}

bool GmMBDFPreset::copyFile(const QString& sourcePath, const QString& targetPath,
                            const QString& name, bool copyFlag) {
  if (ParameterModelBridge::instance() == nullptr) return false;
  QByteArray header;
  QByteArray info;
  QByteArray chunkData;
  // All three blocks are read before any folder is made, so an unusable source changes nothing on
  // disk.
  if (!readBlock(sourcePath, block1_Tag1, block1_Tag2, 0, header) ||
      !readBlock(sourcePath, block3_Tag1, block3_Tag2, kMinimumInfo, info) ||
      !readBlock(sourcePath, block5_Tag1, block5_Tag2, 0, chunkData))
    return false;
  // A chunk block under 9 bytes is copied as it stands, without the flag.
  if (chunkData.size() >= kMinimumChunkData)
    chunkData[PresetBlockBuilder::kCopyFlagOffset] = char(copyFlag ? 1 : 0);
  const QFileInfo target(targetPath);
  // The folders made for the copy, deepest first: a failed copy leaves none.
  QStringList made;
  // Walks up from the target folder to the first one that exists. This must run before mkpath,
  // after which nothing would be missing: with /p present, a target in /p/a/b records /p/a/b and
  // then /p/a.
  for (QDir folder(target.absolutePath()); !folder.exists() && !folder.isRoot();
       folder.setPath(QFileInfo(folder.path()).path()))
    made.append(folder.path());
  const auto giveUp = [&made] {
    // rmdir removes only empty folders. Going deepest first empties each parent in turn, and a
    // folder that has gained other contents stays.
    for (const QString& folder : made) QDir().rmdir(folder);
    return false;
  };
  // mkpath may fail after making some of the folders, so this path cleans up too.
  if (!QDir().mkpath(target.absolutePath())) return giveUp();
  QFile source(sourcePath);
  if (!source.open(QIODevice::ReadOnly)) return giveUp();
  // The source stays open because the two kept blocks are read from it during the write. The
  // copy's UUID is the target's file name up to its first dot, and an existing target is refused,
  // not overwritten.
  const bool written = MbdfFileWriter::create(
      targetPath, &source,
      Blocks{
          built(block1_Tag1, block1_Tag2, PresetBlockBuilder::withUuid(header, target.baseName())),
          kept(block2_Tag1, block2_Tag2),
          built(block3_Tag1, block3_Tag2, PresetBlockBuilder::infoFrom(info, name, kUserPreset)),
          kept(block4_Tag1, block4_Tag2), built(block5_Tag1, block5_Tag2, chunkData),
          built(block6_Tag1, block6_Tag2, QByteArray())});
  return written || giveUp();
}

bool GmMBDFPreset::renameFile(const QString& oldPath, const QString& newPath, const QString& uuid) {
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  if (bridge == nullptr) return false;
  // The header is built anew with the given UUID and the current firmware version and product id;
  // the old header is not consulted.
  const Blocks blocks{
      built(block1_Tag1, block1_Tag2,
            PresetBlockBuilder::header(QString::fromUtf8(block1_ProductName), mainFirmware(*bridge),
                                       bridge->productId(), uuid)),
      kept(block2_Tag1, block2_Tag2),
      kept(block3_Tag1, block3_Tag2),
      kept(block4_Tag1, block4_Tag2),
      kept(block5_Tag1, block5_Tag2),
      built(block6_Tag1, block6_Tag2, QByteArray())};
  // The file keeps its name: only its header is new.
  if (QFileInfo(oldPath).absoluteFilePath() == QFileInfo(newPath).absoluteFilePath())
    return MbdfFileWriter::rewrite(oldPath, blocks);
  QFile old(oldPath);
  if (!old.open(QIODevice::ReadOnly)) return false;
  // Blocks two to five are copied out of the old file, which therefore has to stay open until this
  // returns.
  const bool written = MbdfFileWriter::create(newPath, &old, blocks);
  old.close();
  // The old file goes only once the new one is complete under its name, so a failed write leaves
  // the preset where it was.
  if (written) QFile::remove(oldPath);
  return written;
}
