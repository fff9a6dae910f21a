#pragma once
// A facade that hands the containers a model plug-in's memory and model
// information directly, so that a model's keys can be loaded without a
// connected mixer, or another model information used beside an instance.

#include <Hardware.h>

class PlugInHardware : public Hardware {
 public:
  PlugInHardware(IMemAPI* mem, IModelInfo* info, Instance* instance = nullptr)
      : Hardware(instance), mem_(mem), info_(info) {}

  IMemAPI* mem() override { return mem_; }
  IModelInfo* info() override { return info_; }

 private:
  IMemAPI* mem_;
  IModelInfo* info_;
};
