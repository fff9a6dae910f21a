/*
 * The bundles are loaded when the fixture object is built, while their instances are made in
 * SetUp, where a failed load can stop the test. TearDown gives the instances back while the
 * bundles and handlers, being members, still exist.
 */
#pragma once
// Both model plug-ins loaded into this process, and one created IMemAPI of
// each, with a recording command sender set.

#include <ModelLib/SmdUid.h>
#include <gtest/gtest.h>

#include "ModelPlugIn.h"
#include "RecordingAsyncHandler.h"

class MemApiFixture : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(qk10Bundle.loaded());
    ASSERT_TRUE(qk20Bundle.loaded());
    qk10 = qk10Bundle.newInstance();
    qk20 = qk20Bundle.newInstance();
    ASSERT_NE(qk10, nullptr);
    ASSERT_NE(qk20, nullptr);
    ASSERT_EQ(qk10->Create(), S_OK);
    ASSERT_EQ(qk20->Create(), S_OK);
    qk10->SetAsyncHandler(&qk10Handler);
    qk20->SetAsyncHandler(&qk20Handler);
  }
  void TearDown() override {
    // TearDown also runs after a fatal failure in SetUp, so either pointer may still be null.
    if (qk10) qk10->Release();
    if (qk20) qk20->Release();
  }

  int32_t value(IMemAPI* memApi, uint16_t id, uint16_t channel = 0, uint16_t index = 0) {
    int32_t out = -1;
    EXPECT_EQ(memApi->GetPrm(id, channel, &out, index), S_OK) << "id " << id;
    return out;
  }

  ModelPlugIn qk10Bundle{"MemAPI_QK10"};
  ModelPlugIn qk20Bundle{"MemAPI_QK20"};
  IMemAPI* qk10 = nullptr;
  IMemAPI* qk20 = nullptr;
  RecordingAsyncHandler qk10Handler;
  RecordingAsyncHandler qk20Handler;
};
