#pragma once
// The parameter keys resolved for one device: per key its first parameter id,
// its number of ids (buses) and the channel count of each id.

#include "DeviceKeys.h"
#include "TIdContainer.h"

class PrmIdContainer : public TIdContainer<ePRM_INDEX, PRM_INDEX_MAX> {
 public:
  using TIdContainer::TIdContainer;

  // Needs the model plug-in's IMemAPI and IModelInfo; true when at least one key resolves.
  bool load() override;
  // The key whose ids cover id: its index and the id's bus; the channel is handed on.
  bool getPrmIdxByPrmIdCh(ePRM_INDEX& index, unsigned short& bus, unsigned short& channel,
                          unsigned short id, unsigned short idChannel);
};
