/*
 * Gives QML and the meta-object system named mode values; usable modes run from 0 without gaps, so
 * NumberOfApplicationModes is their count.
 */
#pragma once

#include <QObject>

// Holder of the application mode enumeration.
class VXApplicationMode : public QObject {
  Q_OBJECT

 public:
  enum ApplicationMode : int {
    InvalidApplicationMode = -1,
    Initializing = 0,
    NormalMode = 1,
    DemoMode = 2,
    FirmwareUpdateMode = 3,
    NumberOfApplicationModes = 4
  };
  Q_ENUM(ApplicationMode)

  explicit VXApplicationMode(QObject* parent = nullptr) : QObject(parent) {}
};
