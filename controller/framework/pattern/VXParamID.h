#pragma once

#include <QObject>

// Holder of an id enumeration, so QML reads it as VXParamID.<value>.
class VXParamID : public QObject {
  Q_OBJECT

 public:
  enum ID : int { InvalidID = -1, Param1 = 0, Param2 = 1, NumberOfIDs = 2 };
  Q_ENUM(ID)

  explicit VXParamID(QObject* parent = nullptr) : QObject(parent) {}
};
