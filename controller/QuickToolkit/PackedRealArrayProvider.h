#pragma once

#include <QList>
#include <QObject>

namespace QuickToolkit {

// The singleton NewPackedRealArray: makes packed arrays without a parent, so
// the QML engine that receives them owns them. Null when allocation fails.
class PackedRealArrayProvider : public QObject {
  Q_OBJECT

 public:
  explicit PackedRealArrayProvider(QObject* parent = nullptr);

  Q_INVOKABLE QObject* fromArray(const QList<qreal>& origin) const;
  // A negative size gives an empty array.
  Q_INVOKABLE QObject* fromSize(int size) const;
};

}  // namespace QuickToolkit
