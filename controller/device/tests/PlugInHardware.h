#pragma once
// A facade without device instance that hands the containers a model
// plug-in's memory and model information directly, so that a model's keys
// can be loaded without a connected mixer.

#include <Hardware.h>

class PlugInHardware : public Hardware {
 public:
  PlugInHardware(IMemAPI* mem, IModelInfo* info) : Hardware(nullptr), mem_(mem), info_(info) {}

  IMemAPI* mem() override { return mem_; }
  IModelInfo* info() override { return info_; }

 private:
  IMemAPI* mem_;
  IModelInfo* info_;
};
