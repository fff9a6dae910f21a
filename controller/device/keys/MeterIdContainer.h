#pragma once
// The meter keys resolved for one device: per key its first meter position,
// its number of channels and, per channel, its two values (level and peak).
// A meter value sits at base + 2 x channel + peak flag in the meter data.

#include "DeviceKeys.h"
#include "TIdContainer.h"

class MeterIdContainer : public TIdContainer<eMETER_INDEX, METER_INDEX_MAX> {
 public:
  using TIdContainer::TIdContainer;

  // Needs the model plug-in's IMemAPI and IModelInfo; true when at least one key resolves.
  bool load() override;
};
