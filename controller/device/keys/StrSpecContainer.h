#pragma once
// The model's string specifications, one entry per key of g_stringSpecKeys.

#include "DeviceKeys.h"
#include "TSpecContainer.h"

class StrSpecContainer : public TSpecContainer<const char*, eSTRSPEC_INDEX, STRSPEC_INDEX_MAX> {
 public:
  using TSpecContainer::TSpecContainer;

  // Needs the model plug-in's IModelInfo; true when at least one key is known.
  bool load() override;
};
