/*
 * Checks how CBulkRequest builds requests and reads replies, without any device. A RecordingPort
 * keeps each message sent along with its kind, and its reference count can be read.
 * SetIUsbBulkPort has to come before a request, since the builder refuses everything until it
 * holds a port and a listed product id, and that id then decides which items may be asked. Replies
 * go the other way through static functions that need neither port nor builder. The expected bytes
 * come from the shared request and reply helpers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CBulkRequest.h"
#include "ProductIdTables.h"
#include "ProtocolBytes.h"
#include "RecordingPort.h"

namespace {

using cptest::Bytes;
using cptest::reply;
using cptest::request;

// One row ties an item to its own named functions through member and function pointers, so a
// single test body covers all the wrappers. setByte is 0x30 with setValue in the low nibble: 5
// gives 0x35.
struct ItemCase {
  ERequest item;
  const char* letters;
  uint16_t model;  // one that carries the item
  int setValue;
  uint8_t setByte;
  HRESULT (CBulkRequest::*get)();
  HRESULT (CBulkRequest::*set)(int);
  bool (*isInfo)(const uint8_t*, uint32_t);
  HRESULT (*decode)(const uint8_t*, uint32_t, int*);
};

class ItemTest : public testing::TestWithParam<ItemCase> {
 protected:
  RecordingPort port;
  CBulkRequest builder;
};

TEST_P(ItemTest, GetAndSetRequestsCarryTheItemsLettersAsOneSyncMessage) {
  const ItemCase& c = GetParam();
  builder.SetIUsbBulkPort(&port, c.model);
  EXPECT_EQ((builder.*c.get)(), S_OK);
  EXPECT_EQ((builder.*c.set)(c.setValue), S_OK);
  ASSERT_EQ(port.sent.size(), 2u);
  // A get carries 0x53 in the byte where a set carries its value, so this byte is what tells the
  // two apart.
  EXPECT_EQ(port.sent[0], request(c.letters, 0x53));
  EXPECT_EQ(port.sent[1], request(c.letters, c.setByte));
  EXPECT_EQ(port.kinds, (std::vector<uint32_t>{OUTPUT_SYNC, OUTPUT_SYNC}));
}

TEST_P(ItemTest, OnlyAReplyForTheItemIsAccepted) {
  const ItemCase& c = GetParam();
  int value = -1;
  // Value 1 survives even the narrowest item mask, which keeps one bit, so the same reply value
  // serves every row.
  const Bytes own = reply(c.letters, 1);
  EXPECT_TRUE(c.isInfo(own.data(), uint32_t(own.size())));
  EXPECT_EQ(c.decode(own.data(), uint32_t(own.size()), &value), S_OK);
  EXPECT_EQ(value, 1);
  for (int other = 0; other < kRequestCount; ++other) {
    // The item's own reply is then offered to the five other items, and each must turn it down by
    // its letters.
    if (other == c.item) continue;
    EXPECT_FALSE(CBulkRequest::IsIndexInfo(ERequest(other), own.data(), uint32_t(own.size())));
  }
}

// Each row needs a model that carries its item, or the request would be refused before it is sent.
// The LM row sets 0, which covers the lowest data byte, 0x30. The letters double as the test name
// and so must be unique.
INSTANTIATE_TEST_SUITE_P(
    SixItems, ItemTest,
    testing::Values(
        ItemCase{ePMState, "PM", TK7ZViewModelID[2], 1, 0x31, &CBulkRequest::RequestGetPMStateIndex,
                 &CBulkRequest::RequestSetPMStateIndex, &CBulkRequest::IsPMStateIndexInfo,
                 &CBulkRequest::GetPMStateIndex},
        ItemCase{eALState, "AL", TK3ModelID, 1, 0x31, &CBulkRequest::RequestGetALStateIndex,
                 &CBulkRequest::RequestSetALStateIndex, &CBulkRequest::IsALStateIndexInfo,
                 &CBulkRequest::GetALStateIndex},
        ItemCase{eALMode, "LM", TK5YModelID, 0, 0x30, &CBulkRequest::RequestGetALModeIndex,
                 &CBulkRequest::RequestSetALModeIndex, &CBulkRequest::IsALModeIndexInfo,
                 &CBulkRequest::GetALModeIndex},
        ItemCase{eSSMode, "UT", DJ7AudioViewModelID[5], 1, 0x31,
                 &CBulkRequest::RequestGetSSModeIndex, &CBulkRequest::RequestSetSSModeIndex,
                 &CBulkRequest::IsSSModeIndexInfo, &CBulkRequest::GetSSModeIndex},
        ItemCase{eSRMode, "SR", TK9XModelID, 5, 0x35, &CBulkRequest::RequestGetSRModeIndex,
                 &CBulkRequest::RequestSetSRModeIndex, &CBulkRequest::IsSRModeIndexInfo,
                 &CBulkRequest::GetSRModeIndex},
        ItemCase{eCSMode, "CS", TK9XModelID, 2, 0x32, &CBulkRequest::RequestGetCSModeIndex,
                 &CBulkRequest::RequestSetCSModeIndex, &CBulkRequest::IsCSModeIndexInfo,
                 &CBulkRequest::GetCSModeIndex}),
    [](const testing::TestParamInfo<ItemCase>& info) { return std::string(info.param.letters); });

struct RefusalCase {
  const char* name;
  uint16_t model;
  ERequest item;
};

class RefusalTest : public testing::TestWithParam<RefusalCase> {};

// Value 0 is within range, so the refusal comes from the item and not from the value. Nothing may
// reach the port, not even partly.
TEST_P(RefusalTest, AnItemTheModelLacksIsRefusedWithNothingSent) {
  RecordingPort port;
  CBulkRequest builder;
  builder.SetIUsbBulkPort(&port, GetParam().model);
  EXPECT_EQ(builder.RequestGet(GetParam().item), E_FAIL);
  EXPECT_EQ(builder.RequestSet(GetParam().item, 0), E_FAIL);
  EXPECT_TRUE(port.sent.empty());
}

// 0x0111 is not a listed product, so the builder holds no product id and refuses even AL.
INSTANTIATE_TEST_SUITE_P(ByModel, RefusalTest,
                         testing::Values(RefusalCase{"SRonTK7Z", TK7ZViewModelID[0], eSRMode},
                                         RefusalCase{"PMonTK3", TK3ModelID, ePMState},
                                         RefusalCase{"LMonTK3", TK3ModelID, eALMode},
                                         RefusalCase{"UTonTK9X", TK9XModelID, eSSMode},
                                         RefusalCase{"CSonDJ7", DJ7AudioViewModelID[0], eCSMode},
                                         RefusalCase{"ALonUnlisted", 0x0111, eALState}),
                         [](const testing::TestParamInfo<RefusalCase>& info) {
                           return std::string(info.param.name);
                         });

// A new builder starts at kNoProduct and returns a failure code for every item rather than using
// the missing port.
TEST(BulkRequestTest, WithoutAPortEveryRequestIsRefused) {
  CBulkRequest builder;
  EXPECT_EQ(builder.GetProductID(), CBulkRequest::kNoProduct);
  for (int item = 0; item < kRequestCount; ++item) {
    EXPECT_EQ(builder.RequestGet(ERequest(item)), E_FAIL);
    EXPECT_EQ(builder.RequestSet(ERequest(item), 0), E_FAIL);
  }
}

TEST(BulkRequestTest, SetValuesOutsideTheDataNibbleAreRefusedWithNothingSent) {
  RecordingPort port;
  CBulkRequest builder;
  builder.SetIUsbBulkPort(&port, TK9XModelID);
  // 16 is the first value that needs more than four bits, and -1 checks the negative side. The
  // code is E_INVALIDARG, which separates a bad value from an item the model lacks, E_FAIL.
  for (int value : {16, 0x50, 0x7F, -1}) {
    EXPECT_EQ(builder.RequestSet(eCSMode, value), E_INVALIDARG) << value;
  }
  EXPECT_TRUE(port.sent.empty());
  // 15 is accepted although a reply for this item decodes to at most 3: the check guards the
  // nibble, not the item's own range. The byte sent is 0x30 with 15 in the low nibble, 0x3F.
  EXPECT_EQ(builder.RequestSet(eCSMode, 15), S_OK);
  ASSERT_EQ(port.sent.size(), 1u);
  EXPECT_EQ(port.sent[0][12], 0x3F);
}

TEST(BulkRequestTest, OutputsOwnCodesPassThrough) {
  RecordingPort port;
  // E_PENDING is neither success nor the builder's own failure code, so seeing it again shows that
  // the port's result is returned unchanged.
  port.result = E_PENDING;
  CBulkRequest builder;
  builder.SetIUsbBulkPort(&port, TK3ModelID);
  EXPECT_EQ(builder.RequestGet(eALState), E_PENDING);
}

TEST(BulkRequestTest, MalformedRepliesAreRefused) {
  // Each case departs from this valid 14-byte reply in one way, apart from the last, which is a
  // request with the same letters.
  const Bytes good = reply("CS", 1);
  std::vector<std::pair<const char*, Bytes>> cases;
  cases.push_back({"13 bytes", Bytes(good.begin(), good.end() - 1)});
  Bytes longer = good;
  // The extra byte is F7, so the message still ends properly and only its length is wrong.
  longer.push_back(0xF7);
  cases.push_back({"15 bytes", longer});
  Bytes byte4 = good;
  byte4[4] = 0x03;
  cases.push_back({"byte 4 is 03", byte4});
  Bytes endsF0 = good;
  endsF0[13] = 0xF0;
  cases.push_back({"ends in F0", endsF0});
  cases.push_back({"a request", request("CS", 0x31)});
  for (const auto& [name, bytes] : cases) {
    int value = -1;
    EXPECT_FALSE(CBulkRequest::IsIndexInfo(eCSMode, bytes.data(), uint32_t(bytes.size()))) << name;
    EXPECT_EQ(CBulkRequest::GetIndex(eCSMode, bytes.data(), uint32_t(bytes.size()), &value), E_FAIL)
        << name;
    // A refused reply leaves the output untouched, so callers keep the value they had.
    EXPECT_EQ(value, -1) << name;
  }
  // A null buffer is refused even with the right length, and so is a null output with a valid
  // reply.
  EXPECT_FALSE(CBulkRequest::IsIndexInfo(eCSMode, nullptr, 14));
  EXPECT_EQ(CBulkRequest::GetIndex(eCSMode, good.data(), 14, nullptr), E_FAIL);
}

TEST(BulkRequestTest, RepliesAreMaskedByItem) {
  struct Case {
    ERequest item;
    const char* letters;
    int decoded;
  };
  for (const Case& c : {Case{ePMState, "PM", 1}, Case{eALState, "AL", 1}, Case{eALMode, "LM", 1},
                        Case{eSSMode, "UT", 1}, Case{eSRMode, "SR", 7}, Case{eCSMode, "CS", 3}}) {
    // 0x7F has all the low bits set, so the decoded value is the item's mask itself: 1 for the
    // four one-bit items, 7 for SR's three bits and 3 for CS's two.
    const Bytes bytes = reply(c.letters, 0x7F);
    int value = -1;
    EXPECT_EQ(CBulkRequest::GetIndex(c.item, bytes.data(), 14, &value), S_OK) << c.letters;
    EXPECT_EQ(value, c.decoded) << c.letters;
  }
}

TEST(BulkRequestTest, HoldingTheSamePortAgainKeepsItsReferenceCount) {
  RecordingPort port;
  {
    CBulkRequest builder;
    builder.SetIUsbBulkPort(&port, TK9XModelID);
    // One reference is the test's own and one the builder's. Setting the same port again must not
    // add a third, nor drop to one. The inner scope destroys the builder while the port is still
    // alive, which brings the count back to 1.
    EXPECT_EQ(port.references, 2);
    builder.SetIUsbBulkPort(&port, TK9XModelID);
    EXPECT_EQ(port.references, 2);
  }
  EXPECT_EQ(port.references, 1);
}

TEST(BulkRequestTest, AnUnlistedProductKeepsTheHeldIdAndANullPortClearsIt) {
  RecordingPort port;
  CBulkRequest builder;
  builder.SetIUsbBulkPort(&port, 0x0111);
  EXPECT_EQ(builder.GetProductID(), CBulkRequest::kNoProduct);
  builder.SetIUsbBulkPort(&port, TK3ModelID);
  EXPECT_EQ(builder.GetProductID(), TK3ModelID);
  // An unlisted id does not overwrite the one held, so the builder goes on treating the port as a
  // TK3.
  builder.SetIUsbBulkPort(&port, 0x0111);
  EXPECT_EQ(builder.GetProductID(), TK3ModelID);
  // A null port clears the id even though a listed one is passed with it, and gives up the
  // reference to the old port.
  builder.SetIUsbBulkPort(nullptr, TK3ModelID);
  EXPECT_EQ(builder.GetProductID(), CBulkRequest::kNoProduct);
  EXPECT_EQ(port.references, 1);
}

}  // namespace
