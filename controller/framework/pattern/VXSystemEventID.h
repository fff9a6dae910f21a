#pragma once

#include <QObject>

// Holder of an id enumeration, so QML reads it as VXSystemEventID.<value>.
class VXSystemEventID : public QObject {
  Q_OBJECT

 public:
  enum ID : int { InvalidID = -1, NumberOfIDs = 0 };
  Q_ENUM(ID)

  explicit VXSystemEventID(QObject* parent = nullptr) : QObject(parent) {}
};
