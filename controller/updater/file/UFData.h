#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>

#include "UFCommon.h"

class UFAreaData;

// The parsed contents of an update file; owns its areas.
class UFData : public QObject {
  Q_OBJECT

 public:
  static constexpr int kFileHeaderSize = 20;
  static constexpr int kTrailerSize = 4;

  ~UFData() override;

  // Checks the layout of the whole file and only then appends its areas:
  // false, with nothing parsed, when a count is negative, a length disagrees
  // with its sectors, a packet size is not positive or an area runs into the
  // trailer or past the end.
  bool create(const QByteArray& file);
  void destroy();
  // destroy(), and the header's count and version are forgotten too.
  void reset();

  const UFCommon& common() const { return common_; }
  qint32 areaCount() const { return areaCount_; }
  const QList<UFAreaData*>& areas() const { return areas_; }

  // Where area index begins, advanced over the lengths of the areas before it.
  static const uchar* getAreaTopPtr(const uchar* data, int index);

 private:
  static bool layoutIsSound(const QByteArray& file);

  UFCommon common_;
  qint32 areaCount_ = 0;
  QList<UFAreaData*> areas_;
};
