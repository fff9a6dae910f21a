// Recall of chunk files that are hand-built, foreign or malformed.

#include <vector>

#include "ChunkFixture.h"

namespace {

class ChunkRecall : public testing::Test {
 protected:
  void SetUp() override { engine.clearFlags(); }
  TestEngine engine{smd_DataSet_QK10};
};

// MicGateLevel 20 then MicGateHold 9, as one-channel typed entries.
FileBodies gateBodies() {
  FileBodies b;
  b.item(SMD_UID_MicGateLevel, 1, 1).value(20, 1);
  b.item(SMD_UID_MicGateHold, 1, 1).value(9, 1);
  return b;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(ChunkRecall, OtherChunksBeforeTheWantedOnesAreSkipped) {
  const Bytes file = concat({chunk("X_Other", Bytes(7, 0xEE)), chunk("F_All", Bytes{}),
                             gateBodies().file("MicEq", 10202)});
  EXPECT_EQ(recall(engine, file, "MicEq", SMD_ALL_CHANNELS), 0);
  EXPECT_EQ(engine.value(SMD_UID_MicGateLevel), 20);
  EXPECT_EQ(engine.value(SMD_UID_MicGateHold), 9);
}

TEST_F(ChunkRecall, BigEndianHandBuiltFileReadsTheSame) {
  FileBodies b;
  b.bigEndian = true;
  b.item(SMD_UID_MicGateDecay, 1, 2).value(250, 2);
  b.item(SMD_UID_MicGateHold, 1, 1).value(9, 1);
  EXPECT_EQ(recall(engine, b.file("All", 10202), "All", SMD_ALL_CHANNELS), 0);
  EXPECT_EQ(engine.value(SMD_UID_MicGateDecay), 250);
  EXPECT_EQ(engine.value(SMD_UID_MicGateHold), 9);
}

// A value as its bytes give it, in the file's order.
uint32_t plainValue(uint32_t raw, int size) {
  return raw & (size == 4 ? ~0u : (1u << (8 * size)) - 1);
}

// Every value size and byte order, read where four bytes remain in the data
// body and where fewer do, against the plain reading of its bytes; a signed
// entry (the tables hold no signed item) is dropped with as many bytes.
TEST_F(ChunkRecall, ValuesReadAsTheirBytesSay) {
  // Two unsigned single elements without rules: the one read, and one behind it.
  std::vector<const T_SMD_ITEM*> items;
  for (uint16_t uid = 0; uid < SMD_ITEM_UID_MAX && items.size() < 2; ++uid) {
    const T_SMD_ITEM* item = engine.item(uid);
    if (item != nullptr && item->kind == SMD_KIND_UNSIGNED && item->relation == 0 &&
        item->aliasUid == SMD_NO_ALIAS && !(item->count & SMD_COUNT_ARRAY) &&
        item->max - item->min >= 20) {
      items.push_back(item);
    }
  }
  ASSERT_EQ(items.size(), 2u);
  const T_SMD_ITEM& target = *items[0];
  const T_SMD_ITEM& behind = *items[1];
  for (uint8_t kind : {uint8_t(SMD_KIND_UNSIGNED), uint8_t(SMD_KIND_SIGNED)}) {
    for (bool bigEndian : {false, true}) {
      for (int size : {1, 2, 4}) {
        for (uint32_t raw : {0x00u, 0x01u, 0x7Fu, 0x80u, 0xFFu, 0x7FFFu, 0x8000u, 0xFFFFu, 0x1234u,
                             0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, uint32_t(target.min),
                             uint32_t(target.max), uint32_t(target.min + 1)}) {
          for (bool last : {false, true}) {
            FileBodies b;
            b.bigEndian = bigEndian;
            b.item(target.uid, kind, uint8_t(size)).value(raw, size);
            if (!last) b.item(behind.uid, SMD_KIND_UNSIGNED, 4).value(uint32_t(behind.min + 3), 4);
            engine.set(target.uid, target.def);
            engine.set(behind.uid, behind.def);
            ASSERT_EQ(recall(engine, b.file("All", 10202), "All", SMD_ALL_CHANNELS), 0);
            const int32_t expected =
                kind == SMD_KIND_UNSIGNED
                    ? CsmdCore::ClampedValue(target, int32_t(plainValue(raw, size)))
                    : target.def;
            EXPECT_EQ(engine.value(target.uid), expected)
                << int(kind) << " " << bigEndian << " " << size << " " << raw << " " << last;
            EXPECT_EQ(engine.value(behind.uid), last ? behind.def : behind.min + 3);
          }
        }
      }
    }
  }
}

// Files that name no usable chunk change nothing and answer 0x80000009.
TEST_F(ChunkRecall, MissingChunksChangeNothing) {
  const Bytes good = gateBodies().file("All", 10202);
  const Bytes formatOnly(good.begin(), good.begin() + 32 + 4);
  Bytes pastEnd = good;
  pastEnd.resize(good.size() - 1);  // the data body runs past the buffer
  Bytes hugeSize = good;
  for (int i = 0; i < 4; ++i) hugeSize[28 + i] = 0xFF;  // position + header + size would wrap
  Bytes almostHuge = good;
  almostHuge[28] = 0xE0;  // 0xFFFFFFE0: wraps a 32-bit sum with the 32-byte header
  for (int i = 1; i < 4; ++i) almostHuge[28 + i] = 0xFF;
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"short of a header", Bytes(31, 0)},
      {"format chunk only", formatOnly},
      {"END_CHUNK first", concat({chunk("END_CHUNK", {}), good})},
      {"data body past the end", pastEnd},
      {"size field of 0xFFFFFFFF", hugeSize},
      {"size field of 0xFFFFFFE0", almostHuge},
      {"other list", gateBodies().file("MonitorEq", 10202)},
  };
  const auto before = engine.image;
  for (const auto& c : cases) {
    EXPECT_EQ(recall(engine, c.file, "All", SMD_ALL_CHANNELS), SMD_ERR_NO_CHUNK) << c.what;
    EXPECT_EQ(engine.image, before) << c.what;
  }
  EXPECT_EQ(engine.takeDetail(4), 0u);
}

// Malformed content anywhere refuses the whole file: nothing before the fault
// is recalled or announced.
TEST_F(ChunkRecall, MalformedContentChangesNothing) {
  auto withGate = [](auto&& tail) {
    FileBodies b;
    b.item(SMD_UID_MicGateLevel, 1, 1).value(20, 1);
    tail(b);
    return b;
  };
  const struct {
    const char* what;
    FileBodies bodies;
    int32_t version;
    int32_t result;
  } cases[] = {
      {"marker start other than 0x8001",
       withGate([](FileBodies& b) { appendBe(b.format, 0x8002, 2), appendBe(b.format, 1, 2); }),
       10202, SMD_ERR_FILE_FORMAT},
      {"size byte 3", withGate([](FileBodies& b) { b.item(SMD_UID_MicGateHold, 1, 3); }), 10202,
       SMD_ERR_FILE_FORMAT},
      {"value past the data body",
       withGate([](FileBodies& b) { b.item(SMD_UID_MicGateDecay, 1, 2).value(5, 1); }), 10202,
       SMD_ERR_FILE_FORMAT},
      {"uid without its type word",
       withGate([](FileBodies& b) { appendBe(b.format, SMD_UID_MicGateHold, 2); }), 10202,
       SMD_ERR_FILE_FORMAT},
      {"array without its count", withGate([](FileBodies& b) {
         appendBe(b.format, SMD_UID_MicEqName, 2), appendBe(b.format, 0x4101, 2);
       }),
       10202, SMD_ERR_FILE_FORMAT},
      {"marker without its count", withGate([](FileBodies& b) { appendBe(b.format, 0x8001, 2); }),
       10202, SMD_ERR_FILE_FORMAT},
      {"odd byte at the end", withGate([](FileBodies& b) { b.format.push_back(0); }), 10202,
       SMD_ERR_FILE_FORMAT},
      {"values the format does not list", withGate([](FileBodies& b) { b.value(7, 1); }), 10202,
       SMD_ERR_FILE_FORMAT},
      {"array count past the data body", withGate([](FileBodies& b) {
         b.item(SMD_UID_MicEqName, 1, 1, 0x7FFF).value('A', 1).value('B', 1);
       }),
       10202, SMD_ERR_FILE_FORMAT},
      {"old file, uid above 853", withGate([](FileBodies& b) { b.oldItem(900).value(1, 1); }),
       10099, SMD_ERR_FILE_UID},
      {"old file, uid without an item", withGate([](FileBodies& b) { b.oldItem(400); }), 10099,
       SMD_ERR_FILE_UID},
  };
  for (const auto& c : cases) {
    FileBodies bodies = c.bodies;
    if (c.version < 10100) {
      // Old files carry uids only: rebuild the gate entry that way.
      bodies.format.erase(bodies.format.begin() + 2, bodies.format.begin() + 4);
    }
    TestEngine fresh{smd_DataSet_QK10};
    fresh.clearFlags();
    const auto before = fresh.image;
    EXPECT_EQ(recall(fresh, bodies.file("All", c.version), "All", SMD_ALL_CHANNELS), c.result)
        << c.what;
    EXPECT_EQ(fresh.image, before) << c.what;
    EXPECT_EQ(fresh.takeDetail(4), 0u) << c.what;
  }
}

TEST_F(ChunkRecall, WiderValueIsClampedToTheItem) {
  FileBodies b;
  b.item(SMD_UID_MicGateHold, 1, 2).value(1000, 2);  // a 1-byte item of range 0-213
  EXPECT_EQ(recall(engine, b.file("All", 10202), "All", SMD_ALL_CHANNELS), 0);
  EXPECT_EQ(engine.value(SMD_UID_MicGateHold), 213);
}

TEST_F(ChunkRecall, ForeignKindAndUnknownUidAreSkippedWithTheirValues) {
  FileBodies b;
  b.item(SMD_UID_MicGateHold, 0, 1).value(0xFF, 1);          // signed against unsigned
  b.item(900, 1, 2, 3).value(1, 2).value(2, 2).value(3, 2);  // no such uid: 3 values dropped
  b.item(400, 1, 4).value(7, 4);                             // an empty uid
  b.item(SMD_UID_MicGateLevel, 1, 1).value(20, 1);
  const int32_t hold = engine.value(SMD_UID_MicGateHold);
  EXPECT_EQ(recall(engine, b.file("All", 10202), "All", SMD_ALL_CHANNELS), 0);
  EXPECT_EQ(engine.value(SMD_UID_MicGateHold), hold);
  EXPECT_EQ(engine.value(SMD_UID_MicGateLevel), 20);
}

TEST_F(ChunkRecall, SignedValuesAreSignExtended) {
  // A signed 2-byte value of -1 for an unsigned item would be skipped; read alone it
  // must not eat more bytes than its size, so the next item still lands.
  FileBodies b;
  b.item(SMD_UID_MicGateDecay, 0, 2).value(0xFFFF, 2);
  b.item(SMD_UID_MicGateHold, 1, 1).value(9, 1);
  EXPECT_EQ(recall(engine, b.file("All", 10202), "All", SMD_ALL_CHANNELS), 0);
  EXPECT_EQ(engine.value(SMD_UID_MicGateHold), 9);
}

TEST_F(ChunkRecall, OneSlotRecallWritesThatSlotOnly) {
  TestEngine source{smd_DataSet_QK10};
  ASSERT_EQ(source.set(SMD_UID_VoiceRevWet, 11, 0), 1);
  ASSERT_EQ(source.set(SMD_UID_VoiceRevWet, 22, 1), 1);
  const Bytes slot0 = writeFile(source, "PresetVoice", fileItemMemoryTbl_PresetVoice, 0);
  EXPECT_EQ(recall(engine, slot0, "PresetVoice", 1), 0);
  EXPECT_EQ(engine.value(SMD_UID_VoiceRevWet, 1), 11);
  EXPECT_EQ(engine.value(SMD_UID_VoiceRevWet, 0), 64);
  EXPECT_EQ(engine.name(SMD_UID_PresetVoiceName, 1), factoryName("Soprano voice"));
  EXPECT_EQ(engine.name(SMD_UID_PresetVoiceName, 0), factoryName("Soprano voice"));
  uint8_t bitmap[SMD_BITMAP_BYTES_MAX] = {};
  ASSERT_EQ(engine.api.GetChChgAsgn(4, bitmap, nullptr, SMD_STR_VOICE), 0);
  EXPECT_EQ(bitmap[0], 0x2);
}

// A group of two channels has no values for a third slot.
TEST_F(ChunkRecall, SlotMissingFromTheFilesGroupIsRefused) {
  FileBodies b;
  b.marker(2);
  b.item(SMD_UID_BinauralVPosition, 1, 1).value(3, 1).value(4, 1);
  const auto before = engine.image;
  EXPECT_EQ(recall(engine, b.file("GameEffect", 10202), "GameEffect", 2), SMD_ERR_FILE_FORMAT);
  EXPECT_EQ(engine.image, before);
  EXPECT_EQ(recall(engine, b.file("GameEffect", 10202), "GameEffect", 1), 0);
  EXPECT_EQ(engine.value(SMD_UID_BinauralVPosition, 1), 4);
}

TEST_F(ChunkRecall, GameEffectTypeFromAFileLoadsNoRow) {
  FileBodies b;
  b.marker(3);
  b.item(SMD_UID_GameFxType, 1, 1).value(0, 1).value(0, 1).value(0, 1);
  EXPECT_EQ(recall(engine, b.file("GameEffect", 10202), "GameEffect", SMD_ALL_CHANNELS), 0);
  EXPECT_EQ(engine.value(SMD_UID_GameFxType, 1), 0);
  EXPECT_EQ(engine.value(SMD_UID_GameDeesserMOnf, 1), 0);  // row 3's value stays
}

TEST_F(ChunkRecall, TaskFlagsAndSubFlagsAreRaisedOnce) {
  EXPECT_EQ(recall(engine, gateBodies().file("All", 10202), "All", SMD_ALL_CHANNELS, 0,
                   SMD_TASKFLG_OWN | SMD_TASKFLG_OTHERS),
            0);
  EXPECT_EQ(engine.takeDetail(4), 0x102u);  // microphone block and its dirty flag
  EXPECT_EQ(engine.takeDetail(5), 0x102u);
  EXPECT_EQ(engine.takeDirty(SMD_UID_MicGateLevel), 0x170u);
  EXPECT_EQ(engine.value(SMD_UID_DirtyFlagMic), 1);
}

// What a recall leaves in an engine: the image, every dirty word, the detail
// flags and the channel-change bitmaps (taking them clears them).
struct EngineState {
  Bytes image;
  std::vector<uint32_t> flags;
  Bytes bitmaps;
  bool operator==(const EngineState&) const = default;
};

EngineState takeState(TestEngine& engine) {
  EngineState state{Bytes(engine.image.begin(), engine.image.end()), {}, {}};
  for (uint16_t uid = 0; uid < SMD_ITEM_UID_MAX; ++uid) {
    uint16_t channels = 0;
    if (engine.item(uid) == nullptr || engine.api.GetChNum(engine.item(uid), &channels) < 0)
      continue;
    for (uint16_t c = 0; c < channels; ++c) state.flags.push_back(engine.takeDirty(uid, c));
  }
  for (uint32_t task : {4u, 5u, 6u}) state.flags.push_back(engine.takeDetail(task));
  for (uint32_t task : {4u, 5u}) {
    for (uint16_t structure : {1, 2}) {
      uint8_t bitmap[SMD_BITMAP_BYTES_MAX] = {};
      engine.api.GetChChgAsgn(task, bitmap, nullptr, structure);
      state.bitmaps.insert(state.bitmaps.end(), bitmap, bitmap + SMD_BITMAP_BYTES_MAX);
    }
  }
  return state;
}

// The file with the version field of both its chunks replaced.
Bytes withVersion(Bytes file, int32_t version) {
  const uint32_t formatSize = uint32_t(file[28]) | uint32_t(file[29]) << 8 |
                              uint32_t(file[30]) << 16 | uint32_t(file[31]) << 24;
  for (size_t header : {size_t{0}, size_t{32} + formatSize}) {
    for (int b = 0; b < 4; ++b) file[header + 24 + b] = uint8_t(uint32_t(version) >> (8 * b));
  }
  return file;
}

// A recall that follows one of the same format takes the file as a recall
// that walks its format anew does: for the same format with other values,
// byte order, version or channel, one of the same length that lists other
// items, a longer one that begins with it, and one whose values are one too
// few or too many.
TEST_F(ChunkRecall, RepeatedFormatRecallsAsAFreshWalk) {
  TestEngine source{smd_DataSet_QK10};
  source.api.InitMixer();
  const Bytes all = writeFile(source, "All", fileItemMemoryTbl_AllData, SMD_ALL_CHANNELS);
  const Bytes voices =
      writeFile(source, "PresetVoice", fileItemMemoryTbl_PresetVoice, SMD_ALL_CHANNELS);
  const Bytes voice0 = writeFile(source, "PresetVoice", fileItemMemoryTbl_PresetVoice, 0);
  // Every element to its minimum, or its maximum where it holds that.
  for (uint16_t uid = 0; uid < SMD_ITEM_UID_MAX; ++uid) {
    const T_SMD_ITEM* item = source.item(uid);
    uint16_t channels = 0;
    if (item == nullptr || source.api.GetChNum(item, &channels) < 0) continue;
    for (uint16_t c = 0; c < channels; ++c) {
      for (uint16_t i = 0; i < smd_ElementCount(*item); ++i) {
        int32_t v = source.value(uid, c, i) == item->min ? item->max : item->min;
        source.api.SetItemData(SMD_FLG_CLAMP, SMD_TASKFLG_OTHERS, i, &v, item, c);
      }
    }
  }
  const Bytes moved = writeFile(source, "All", fileItemMemoryTbl_AllData, SMD_ALL_CHANNELS);
  const Bytes movedVoice0 = writeFile(source, "PresetVoice", fileItemMemoryTbl_PresetVoice, 0);
  FileBodies levelThenHold;
  levelThenHold.item(SMD_UID_MicGateLevel, 1, 1).value(20, 1);
  levelThenHold.item(SMD_UID_MicGateHold, 1, 1).value(9, 1);
  FileBodies holdThenLevel;
  holdThenLevel.item(SMD_UID_MicGateHold, 1, 1).value(7, 1);
  holdThenLevel.item(SMD_UID_MicGateLevel, 1, 1).value(30, 1);
  FileBodies short1 = levelThenHold;
  short1.data.pop_back();
  FileBodies long1 = levelThenHold;
  long1.value(5, 1);
  FileBodies extended = levelThenHold;
  extended.item(SMD_UID_MicGateDecay, 1, 2).value(250, 2);
  FileBodies probe;
  probe.item(SMD_UID_MicGateDecay, 1, 2).value(250, 2);

  const struct {
    const char* what;
    const char* list;
    Bytes first;
    uint16_t firstChannel;
    Bytes second;
    uint16_t secondChannel;
  } cases[] = {
      {"other values", "All", all, SMD_ALL_CHANNELS, moved, SMD_ALL_CHANNELS},
      {"the same values again", "All", moved, SMD_ALL_CHANNELS, moved, SMD_ALL_CHANNELS},
      {"big endian", "All", all, SMD_ALL_CHANNELS, toBigEndian(moved), SMD_ALL_CHANNELS},
      {"untyped version", "All", all, SMD_ALL_CHANNELS, withVersion(moved, 10099),
       SMD_ALL_CHANNELS},
      {"one slot into another", "PresetVoice", voice0, 1, movedVoice0, 2},
      {"every slot, then one", "PresetVoice", voices, SMD_ALL_CHANNELS, voices, 1},
      {"one slot, then every", "PresetVoice", voice0, 2, movedVoice0, SMD_ALL_CHANNELS},
      {"other items, same length", "All", levelThenHold.file("All", 10202), SMD_ALL_CHANNELS,
       holdThenLevel.file("All", 10202), SMD_ALL_CHANNELS},
      {"a longer one that begins the same", "All", levelThenHold.file("All", 10202),
       SMD_ALL_CHANNELS, extended.file("All", 10202), SMD_ALL_CHANNELS},
      {"a value too few", "All", levelThenHold.file("All", 10202), SMD_ALL_CHANNELS,
       short1.file("All", 10202), SMD_ALL_CHANNELS},
      {"a value too many", "All", levelThenHold.file("All", 10202), SMD_ALL_CHANNELS,
       long1.file("All", 10202), SMD_ALL_CHANNELS},
      {"after a refused one", "All", long1.file("All", 10202), SMD_ALL_CHANNELS,
       levelThenHold.file("All", 10202), SMD_ALL_CHANNELS},
  };
  for (const auto& c : cases) {
    TestEngine repeated{smd_DataSet_QK10};
    TestEngine fresh{smd_DataSet_QK10};
    for (TestEngine* e : {&repeated, &fresh}) {
      e->api.InitMixer();
      e->clearFlags();
      recall(*e, c.first, c.list, c.firstChannel);
    }
    // Checking a file of another format leaves no walk behind to repeat.
    const Bytes other = probe.file("Probe", 10202);
    ASSERT_EQ(
        fresh.api.CheckFileData(other.data(), uint32_t(other.size()), "Probe", SMD_ALL_CHANNELS),
        0);
    EXPECT_EQ(recall(repeated, c.second, c.list, c.secondChannel),
              recall(fresh, c.second, c.list, c.secondChannel))
        << c.what;
    EXPECT_TRUE(takeState(repeated) == takeState(fresh)) << c.what;
  }
}

}  // namespace
