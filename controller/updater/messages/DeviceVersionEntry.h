#pragma once
#include <QString>

// One component of the mixer's version reply.
struct DeviceVersionEntry {
  QString name;
  QString version;

  bool operator==(const DeviceVersionEntry&) const = default;
};
