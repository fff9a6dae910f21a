// Arbitrary file bytes through the block container and the preset and backup
// readers: every block in turn, every tag pair the files use, every reader.

#include <GmMBDF.h>
#include <GmMBDFPreset.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("input.qkpreset"));
  {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    out.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  while (!GmMBDF::chunkBlock(file).isEmpty()) {
  }
  static const char* const kTags[][2] = {
      {block1_Tag1, block1_Tag2},       {block1_Tag1_bk, block1_Tag2_bk},
      {block2_Tag1, block2_Tag2},       {block3_Tag1, block3_Tag2},
      {block4_Tag1, block4_Tag2},       {block5_Tag1, block5_Tag2},
      {block6_Tag1, block6_Tag2},       {block3_Tag1_bk, block3_Tag2_bk},
      {block4_Tag1_bk, block4_Tag2_bk},
  };
  for (const auto& tags : kTags) {
    QByteArray found;
    GmMBDF::findChunk(file, QString::fromUtf8(tags[0]), QString::fromUtf8(tags[1]), found);
  }
  file.close();
  QByteArray bytes;
  QString text;
  char attribute = 0;
  GmMBDFPreset::presetData(path, bytes);
  GmMBDFPreset::backupData(path, bytes);
  GmMBDFPreset::friendlyName(path, text, false);
  GmMBDFPreset::friendlyName(path, text, true);
  GmMBDFPreset::friendNameAttribute(path, attribute);
  GmMBDFPreset::effectName(path, text);
  GmMBDFPreset::isEffectPreset(path, QStringLiteral("MIC INPUT"));
  GmMBDFPreset::uuid(path, text);
  return 0;
}
