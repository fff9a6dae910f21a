#pragma once

#include <QList>
#include <QObject>

namespace QuickToolkit {

// A list of reals handed between native code and QML as one object, instead
// of being converted element by element on every read. Implicitly shared.
class PackedRealArray : public QObject {
  Q_OBJECT
  // No change signal: bindings on it are not re-evaluated after pack().
  Q_PROPERTY(int length READ size CONSTANT)

 public:
  explicit PackedRealArray(QObject* parent = nullptr);
  PackedRealArray(const QList<qreal>& data, QObject* parent);

  Q_INVOKABLE QList<qreal> unpack() const { return data_; }
  // Elements start .. min(end, length) - 1; empty for a start outside the
  // list or not below end.
  Q_INVOKABLE QList<qreal> unpack(int start, int end) const;
  Q_INVOKABLE void pack(const QList<qreal>& array) { data_ = array; }

  const QList<qreal>& data() const { return data_; }
  QList<qreal>& data() { return data_; }
  int size() const { return int(data_.size()); }

 private:
  QList<qreal> data_;
};

}  // namespace QuickToolkit
