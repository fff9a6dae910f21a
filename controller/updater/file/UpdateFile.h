#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

#include "UFData.h"

class CommandManager;
class UFAreaData;

// A firmware update file read whole into memory, parsed into areas and
// sectors and checked against its size rule and CRC-32 trailer.
class UpdateFile : public QObject {
  Q_OBJECT

 public:
  UpdateFile() = default;

  // True only for a file whose layout is sound, whose size is exactly its
  // areas plus header and trailer, and whose trailer is the CRC-32 of every
  // byte before it. Areas that were parsed stay until destroyData, whatever
  // the result; areas, count and version of an earlier file are dropped
  // first.
  bool createData(const QString& path, CommandManager* owner);
  // False only when the file cannot be opened.
  bool read(const QString& path);
  // 20 + the area lengths when the file is exactly that plus the trailer,
  // otherwise 0.
  int getCRC32BuffOffset() const;
  // Drops the areas; the file version and the area count stay.
  void destroyData();

  qint32 areaCount() const { return data_.areaCount(); }
  // Null for an index outside the area list.
  UFAreaData* area(int index) const;
  const QString& version() const { return data_.common().version(); }
  CommandManager* owner() const { return owner_; }

 private:
  QByteArray bytes_;
  UFData data_;
  CommandManager* owner_ = nullptr;
};
