#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class UFSector;

// One area of an update file: its header fields, its sectors and a copy of
// its header bytes as stored.
class UFAreaData : public QObject {
  Q_OBJECT

 public:
  static constexpr int kHeaderSize = 84;

  // areaStart covers the whole area, header and data; the file's layout has
  // been checked before.
  explicit UFAreaData(const uchar* areaStart);
  ~UFAreaData() override;

  qint32 headerLength() const { return headerLength_; }
  qint32 dataLength() const { return dataLength_; }
  const QString& model() const { return model_; }
  const QString& type() const { return type_; }
  qint32 reserved() const { return reserved_; }
  const QString& name() const { return name_; }
  const QString& build() const { return build_; }
  qint32 packetSize() const { return packetSize_; }
  const QString& version() const { return version_; }
  qint16 sectorCount() const { return sectorCount_; }
  qint16 extraValue() const { return extraValue_; }
  // Null for an index outside the sector list.
  UFSector* sector(int index) const;
  const QByteArray& header() const { return header_; }
  bool updateFlag() const { return updateFlag_; }
  void setUpdateFlag(bool flag) { updateFlag_ = flag; }

 private:
  qint32 headerLength_;
  qint32 dataLength_;
  QString model_;
  QString type_;
  qint32 reserved_;
  QString name_;
  QString build_;
  qint32 packetSize_;
  QString version_;
  qint16 sectorCount_;
  qint16 extraValue_;
  QList<UFSector*> sectors_;
  QByteArray header_;
  bool updateFlag_ = true;
};
