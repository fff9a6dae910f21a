#pragma once
// One model plug-in made by the factory from the application's plug-ins
// folder, with its IModelInfo, as a device instance holds them.

#include <MemAPIFactory.h>
#include <ModelInterfaces.h>
#include <gtest/gtest.h>

#include "PlugInHardware.h"

struct ModelCase {
  const char* name;
  int product;
};

inline const ModelCase kModels[] = {{"QK10", DEVICE_TEST_QK10_PRODUCT_ID},
                                    {"QK20", DEVICE_TEST_QK20_PRODUCT_ID}};

class ModelFixture : public testing::TestWithParam<ModelCase> {
 protected:
  void SetUp() override {
    mem = factory.create(DEVICE_TEST_VENDOR_ID, GetParam().product, index);
    ASSERT_NE(mem, nullptr);
    ASSERT_TRUE(createModelInfo(info, mem));
  }
  void TearDown() override {
    deleteModelInfo(info);
    deleteMemAPI(mem);
  }

  MemAPIFactory factory{""};
  int index = -1;
  IMemAPI* mem = nullptr;
  IModelInfo* info = nullptr;
};

inline std::string modelName(const testing::TestParamInfo<ModelCase>& info) {
  return info.param.name;
}
