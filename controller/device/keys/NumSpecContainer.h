#pragma once
// The model's numeric specifications, one entry per key of g_numSpecKeys.

#include "DeviceKeys.h"
#include "TSpecContainer.h"

class NumSpecContainer : public TSpecContainer<unsigned short, eNUMSPEC_INDEX, NUMSPEC_INDEX_MAX> {
 public:
  using TSpecContainer::TSpecContainer;

  // Needs the model plug-in's IModelInfo; true when at least one key is known.
  bool load() override;
};
