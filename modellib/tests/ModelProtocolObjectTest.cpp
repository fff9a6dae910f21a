// The codec as a COM-style object: its interfaces and its count.

#include <ModelProtocol/ModelProtocol.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(ModelProtocolObject, AnswersIUnknownAndIModelProtocolOnly) {
  IModelProtocol* protocol = new ModelProtocol;
  for (const V_GUID& iid : {IID_IUnknown, IModelProtocol::kInterfaceID}) {
    LPVOID answer = nullptr;
    ASSERT_EQ(protocol->QueryInterface(iid.cfBytes(), &answer), S_OK);
    EXPECT_EQ(answer, static_cast<void*>(protocol));
    // Release returns the count that is left. One remaining means the query had raised it to two,
    // so the caller owns a reference of its own.
    EXPECT_EQ(protocol->Release(), 1u);
  }
  // Starts out non-null, so that the null expected below proves the refused query wrote it.
  LPVOID answer = protocol;
  const V_GUID other = V_GUID::fromString("1F12DB7C-61F4-497B-9FB6-9ADCD452AF92");
  EXPECT_EQ(protocol->QueryInterface(other.cfBytes(), &answer), E_NOINTERFACE);
  EXPECT_EQ(answer, nullptr);
  EXPECT_EQ(protocol->AddRef(), 2u);
  EXPECT_EQ(protocol->Release(), 1u);
  // The count reaches zero here and the object is gone, so nothing may use protocol afterwards.
  EXPECT_EQ(protocol->Release(), 0u);
}

// What the object writes, it reads back: the mixer echoes a parameter change.
TEST(ModelProtocolObject, ParameterChangeEchoDecodes) {
  IModelProtocol* protocol = new ModelProtocol;
  const PRM_INFO sent{341, 2, 0, -123456, 1};
  uint8_t* bytes = nullptr;
  uint32_t length = 0;
  ASSERT_TRUE(protocol->write(bytes, length, CMD_SET_PRM, &sent, 0));
  uint32_t start = 0;
  uint32_t found = 0;
  ASSERT_TRUE(protocol->split(start, found, 0, bytes, length));
  EXPECT_EQ(start, 0u);
  // The message must be found whole, with no byte left over.
  EXPECT_EQ(found, length);
  CommandData out{};
  ASSERT_TRUE(protocol->read(out, bytes, int(length)));
  // The buffer from write belongs to the caller.
  std::free(bytes);
  EXPECT_EQ(out.type, RCV_PRM);
  EXPECT_EQ(out.prm.id, sent.id);
  EXPECT_EQ(out.prm.ch, sent.ch);
  EXPECT_EQ(out.prm.value, sent.value);
  // Compared with a fixed 4, not with the record that was sent.
  EXPECT_EQ(out.prm.flags, 4);
  protocol->Release();
}

}  // namespace
