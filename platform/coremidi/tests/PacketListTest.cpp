// The packet layout and the packet list calls.

#include <CoreMIDI/CoreMIDI.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

// The 8-byte time stamp stands at offset 4 in a list, so a packet is aligned to 4 bytes. The size
// is 4 + 10 + 256 = 270, rounded up to 272.
TEST(MidiPacketList, LayoutIsTheFrameworksOne) {
  EXPECT_EQ(offsetof(MIDIPacket, timeStamp), 0u);
  EXPECT_EQ(offsetof(MIDIPacket, length), 8u);
  EXPECT_EQ(offsetof(MIDIPacket, data), 10u);
  EXPECT_EQ(offsetof(MIDIPacketList, packet), 4u);
  EXPECT_EQ(sizeof(MIDIPacketList), 272u);
}

TEST(MidiPacketList, PacketsFollowOneAnotherOnFourByteBoundaries) {
  alignas(4) Byte storage[1024];
  auto* list = reinterpret_cast<MIDIPacketList*>(storage);
  MIDIPacket* packet = MIDIPacketListInit(list);
  EXPECT_EQ(list->numPackets, 0u);
  const std::vector<Byte> first{0xF0, 1, 2, 3, 4, 5, 6, 7, 0xF7};
  const std::vector<Byte> second{0x90, 0x40};
  packet = MIDIPacketListAdd(list, sizeof storage, packet, 7, first.size(), first.data());
  // The call answers the packet just written, not the next free place, and that packet is what the
  // following add takes.
  ASSERT_EQ(packet, &list->packet[0]);
  packet = MIDIPacketListAdd(list, sizeof storage, packet, 8, second.size(), second.data());
  ASSERT_NE(packet, nullptr);
  EXPECT_EQ(reinterpret_cast<Byte*>(packet) - storage, 4 + 20);  // 10 + 9 rounded up
  EXPECT_EQ(list->numPackets, 2u);

  const MIDIPacket* read = &list->packet[0];
  EXPECT_EQ(std::vector<Byte>(read->data, read->data + read->length), first);
  // The braces make a copy, since EXPECT_EQ binds references and the field need not be aligned to
  // 8 bytes.
  EXPECT_EQ(MIDITimeStamp{read->timeStamp}, 7u);
  read = MIDIPacketNext(read);
  EXPECT_EQ(std::vector<Byte>(read->data, read->data + read->length), second);
  EXPECT_EQ(MIDITimeStamp{read->timeStamp}, 8u);
}

TEST(MidiPacketList, AddWithoutRoomAnswersNullAndLeavesTheList) {
  MIDIPacketList list;
  MIDIPacket* packet = MIDIPacketListInit(&list);
  const std::vector<Byte> piece(300, 0x11);
  // Takes 4 + 10 + 256 = 270 bytes; the next packet would start at 272, the end of the list, so
  // not even one byte fits.
  packet = MIDIPacketListAdd(&list, sizeof list, packet, 0, 256, piece.data());
  ASSERT_NE(packet, nullptr);
  EXPECT_EQ(MIDIPacketListAdd(&list, sizeof list, packet, 0, 1, piece.data()), nullptr);
  EXPECT_EQ(list.numPackets, 1u);

  // The list's 272 bytes hold one packet of up to 258 bytes.
  MIDIPacketListInit(&list);
  // 4 + 10 + 258 is exactly 272, so 259 is the first length refused.
  EXPECT_EQ(MIDIPacketListAdd(&list, sizeof list, &list.packet[0], 0, 259, piece.data()), nullptr);
  EXPECT_EQ(list.numPackets, 0u);
  EXPECT_NE(MIDIPacketListAdd(&list, sizeof list, &list.packet[0], 0, 258, piece.data()), nullptr);
}

TEST(MidiPacketList, APacketMayRunPastItsDeclaredData) {
  alignas(4) Byte storage[2048];
  auto* list = reinterpret_cast<MIDIPacketList*>(storage);
  const std::vector<Byte> long_(1500, 0x22);
  MIDIPacket* packet = MIDIPacketListInit(list);
  packet = MIDIPacketListAdd(list, sizeof storage, packet, 0, long_.size(), long_.data());
  ASSERT_NE(packet, nullptr);
  EXPECT_EQ(packet->length, 1500);
  // The first packet ends at 4 + 10 + 1500 = 1514, so the next starts at 1516. Of the 2048 bytes
  // that leaves 532, or 522 after the header: 548 is refused, and 520 still fits afterwards.
  EXPECT_EQ(MIDIPacketListAdd(list, sizeof storage, packet, 0, 548, long_.data()), nullptr);
  EXPECT_NE(MIDIPacketListAdd(list, sizeof storage, packet, 0, 520, long_.data()), nullptr);
}

}  // namespace
