#pragma once

#include <QObject>

// Holder of an id enumeration, so QML reads it as VXDeviceEventID.<value>.
class VXDeviceEventID : public QObject {
  Q_OBJECT

 public:
  enum ID : int { InvalidID = 0, NumberOfIDs = 1 };
  Q_ENUM(ID)

  explicit VXDeviceEventID(QObject* parent = nullptr) : QObject(parent) {}
};
