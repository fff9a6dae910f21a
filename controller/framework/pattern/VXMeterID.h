#pragma once

#include <QObject>

// Holder of an id enumeration, so QML reads it as VXMeterID.<value>.
class VXMeterID : public QObject {
  Q_OBJECT

 public:
  enum ID : int { InvalidID = -1, Meter1 = 0, NumberOfIDs = 1 };
  Q_ENUM(ID)

  explicit VXMeterID(QObject* parent = nullptr) : QObject(parent) {}
};
