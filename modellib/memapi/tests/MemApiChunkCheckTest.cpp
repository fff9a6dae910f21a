// Chunk files taken in whole or not at all: a file written for every slot
// recalled into one slot gives that slot's values, and a broken file is
// refused before anything is applied, sent or stored. Values are checked
// against the tests' own reading of the file bytes.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "IndependentChunkReader.h"
#include "MemApiFixture.h"
#include "RecordingObserver.h"

namespace {

using chunkreader::Bytes;
// The slot number that asks a getter for one file with the values of all slots.
constexpr uint16_t kAll = 0xFFFF;

// The getters hand over a malloc buffer that the caller owns, so it is copied and freed at once
// and a failing check later on cannot leak it.
Bytes take(uint8_t* data, uint32_t size) {
  Bytes bytes(data, data + size);
  std::free(data);
  return bytes;
}

// One kind of chunk file that exists in several slots. The list is the chunk name without its F_
// or D_ prefix, and valid slots run from 0 to slots - 1.
struct SlotKind {
  const char* list;
  uint16_t slots;
  HRESULT (*get)(IMemAPI*, uint8_t**, uint32_t*, uint16_t slot);
  HRESULT (*set)(IMemAPI*, const uint8_t*, uint32_t, uint16_t slot);
};

// The lambdas capture nothing, so they convert to plain function pointers. Both setters pass false
// for sending, which keeps these recalls local.
const SlotKind kSlotKinds[] = {
    {"PresetVoice", 2,
     [](IMemAPI* m, uint8_t** d, uint32_t* s, uint16_t slot) {
       return m->GetPresetVoiceData(d, s, slot);
     },
     [](IMemAPI* m, const uint8_t* d, uint32_t s, uint16_t slot) {
       return m->SetPresetVoiceData(d, s, slot, false);
     }},
    {"GameEffect", 3,
     [](IMemAPI* m, uint8_t** d, uint32_t* s, uint16_t slot) {
       return m->GetGameEffectData(d, s, slot);
     },
     [](IMemAPI* m, const uint8_t* d, uint32_t s, uint16_t slot) {
       return m->SetGameEffectData(d, s, slot, false);
     }},
};

class MemApiChunkCheckTest : public MemApiFixture {
 protected:
  void TearDown() override {
    if (second) second->Release();
    MemApiFixture::TearDown();
  }

  // Another instance of the same model with a memory of its own, still at its defaults while qk10
  // is filled. Call it once in a test, as TearDown releases just the one pointer kept in second.
  IMemAPI* secondQk10() {
    second = qk10Bundle.newInstance();
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(second->Create(), S_OK);
    return second;
  }

  Bytes file(IMemAPI* memApi, const SlotKind& kind, uint16_t slot) {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(kind.get(memApi, &data, &size, slot), S_OK);
    return take(data, size);
  }

  // Every value the file carries gets one of its own, different per slot.
  void fillEverySlot(IMemAPI* memApi, const SlotKind& kind) {
    // The file serves only as a list of the ids, channels and indexes that exist; the values read
    // from it are not used.
    for (const auto& [key, old] : chunkreader::readValues(file(memApi, kind, kAll), kind.list)) {
      const auto [uid, channel, index] = key;
      int32_t minimum = 0;
      int32_t maximum = 0;
      ASSERT_EQ(memApi->GetPrmMinMax(uid, channel, &minimum, &maximum), S_OK);
      const int32_t span = maximum - minimum + 1;
      // The sum is folded into the allowed range. With uid 10, channel 1, index 2 and a range of 0
      // to 99 it is 70 + 31 + 6 + 1 = 108, which gives 8; channel 0 would give 77.
      int32_t value = minimum + (uid * 7 + channel * 31 + index * 3 + 1) % span;
      // A name beginning with byte 1 would take part in a reverb migration.
      if (index == 0 && value == 1 && span > 2) value = 2;
      memApi->SetPrm(uid, channel, value, index, 0, false);
    }
  }

  IMemAPI* second = nullptr;
};

TEST_F(MemApiChunkCheckTest, EverySlotFile_RecalledIntoEachSlot_GivesThatSlotsValues) {
  IMemAPI* target = secondQk10();
  for (const SlotKind& kind : kSlotKinds) {
    fillEverySlot(qk10, kind);
    const Bytes everySlot = file(qk10, kind, kAll);
    const chunkreader::Values written = chunkreader::readValues(everySlot, kind.list);
    // An empty reading would make the loops below pass without comparing anything.
    ASSERT_FALSE(written.empty()) << kind.list;
    for (uint16_t slot = 0; slot < kind.slots; ++slot) {
      ASSERT_EQ(kind.set(target, everySlot.data(), uint32_t(everySlot.size()), slot), S_OK)
          << kind.list << " slot " << slot;
      int wrong = 0;
      int checked = 0;
      for (const auto& [key, expected] : written) {
        const auto [uid, channel, index] = key;
        // The file also carries the other slots' values, and these say nothing about the slot just
        // recalled.
        if (channel != slot) continue;
        ++checked;
        if (value(target, uid, slot, index) != expected) ++wrong;
      }
      // Mismatches are counted to give one message per slot, so this makes sure that the count of
      // zero wrong values was reached by real comparisons.
      EXPECT_GT(checked, 0) << kind.list;
      EXPECT_EQ(wrong, 0) << kind.list << " slot " << slot << " of " << checked;
    }
  }
}

// Breaks a file the system wrote, each way the layout allows.
struct Breakage {
  // Each breakage edits a good file in place and finds its spot by the list name, so the same
  // three serve both operations.
  const char* what;
  void (*apply)(Bytes& file, const std::string& list);
};

const Breakage kBreakages[] = {
    {"data cut mid-list",
     [](Bytes& file, const std::string& list) {
       // The length in the header is halved along with the file, so the two still agree. Only the
       // format list, which asks for more values than remain, gives the damage away.
       const auto data = chunkreader::findChunk(file, "D_" + list);
       const uint32_t half = data->size / 2;
       for (int b = 0; b < 4; ++b) file[data->header + 28 + b] = uint8_t(half >> (8 * b));
       file.resize(data->body + half);
     }},
    {"array count past the data",
     [](Bytes& file, const std::string& list) {
       // The first real array gets the count 32767, the largest its 15 bits can hold. The count is
       // a big-endian word behind the uid and type words, hence offsets 4 and 5.
       for (const auto& entry : chunkreader::formatEntries(file, list)) {
         if (entry.elements < 2) continue;
         file[entry.at + 4] = 0x7F;
         file[entry.at + 5] = 0xFF;
         return;
       }
     }},
    {"format length past the file's end",
     [](Bytes& file, const std::string& list) {
       const auto format = chunkreader::findChunk(file, "F_" + list);
       // The body begins at least 32 bytes into the file, so a length equal to the whole file must
       // run past its end: a body at 32 in a file of 1000 bytes would end at 1032.
       const uint32_t past = uint32_t(file.size());
       for (int b = 0; b < 4; ++b) file[format->header + 28 + b] = uint8_t(past >> (8 * b));
     }},
};

// The chunk names of a scene file renamed, so the same items make an "All" file.
Bytes renamed(Bytes file, const std::string& from, const std::string& to) {
  for (const char prefix : {'F', 'D'}) {
    const auto chunk = chunkreader::findChunk(file, std::string(1, prefix) + "_" + from);
    const std::string name = std::string(1, prefix) + "_" + to;
    // All 16 name bytes are cleared first, because the new name may be shorter: "F_All" written
    // over "F_CurrentScene" would otherwise read "F_AllrentScene".
    std::fill_n(file.begin() + long(chunk->header), 16, 0);
    std::copy(name.begin(), name.end(), file.begin() + long(chunk->header));
  }
  return file;
}

TEST_F(MemApiChunkCheckTest, BrokenFiles_AreNeitherAppliedNorSentNorStored) {
  const struct {
    const char* operation;
    const char* list;
    HRESULT (*recall)(IMemAPI*, const Bytes&);
  } operations[] = {
      {"SetSceneData send and store", "CurrentScene",
       [](IMemAPI* m, const Bytes& f) {
         return m->SetSceneData(f.data(), uint32_t(f.size()), IMemAPI::SEND_SCENE_AND_STORE);
       }},
      {"SetAllData", "All",
       [](IMemAPI* m, const Bytes& f) {
         return m->SetAllData(f.data(), uint32_t(f.size()), true);
       }},
  };
  // A file whose every value differs from the memory it is given to.
  uint8_t* data = nullptr;
  uint32_t size = 0;
  fillEverySlot(qk20, kSlotKinds[1]);
  ASSERT_EQ(qk20->SetPrm(SMD_UID_MicGateLevel, 0, 20, 0, 0, false), S_OK);
  ASSERT_EQ(qk20->GetSceneData(&data, &size, false), S_OK);
  const Bytes scene = take(data, size);
  IMemAPI* target = secondQk10();
  target->SetAsyncHandler(&qk10Handler);
  RecordingObserver observer;
  target->RegisterObserver(SMD_UID_MicGateLevel, 0, &observer);
  target->RegisterObserver(SMD_UID_GameEffectName, 0, &observer);
  // The level before any recall is both what a refused file must leave in place and what is put
  // back between the operations.
  const int32_t gateLevel = value(target, SMD_UID_MicGateLevel);
  for (const auto& operation : operations) {
    const Bytes good = renamed(scene, "CurrentScene", operation.list);
    for (const Breakage& breakage : kBreakages) {
      Bytes broken = good;
      breakage.apply(broken, operation.list);
      // Guards against a breakage that found nothing to change, such as the array one in a list
      // without arrays.
      ASSERT_NE(broken, good) << breakage.what;
      // The mark is set on purpose, since a recall that wrongly went through could clear it.
      target->setDirty(true);
      EXPECT_EQ(operation.recall(target, broken), E_FAIL)
          << operation.operation << ": " << breakage.what;
      EXPECT_TRUE(qk10Handler.sent().empty()) << operation.operation << ": " << breakage.what;
      EXPECT_TRUE(observer.updates().empty()) << operation.operation << ": " << breakage.what;
      EXPECT_EQ(value(target, SMD_UID_MicGateLevel), gateLevel) << operation.operation;
      EXPECT_EQ(target->IsDirty(), S_OK) << operation.operation;
    }
    // The unbroken file is taken, and its changes are told.
    EXPECT_EQ(operation.recall(target, good), S_OK) << operation.operation;
    EXPECT_EQ(value(target, SMD_UID_MicGateLevel), 20) << operation.operation;
    EXPECT_FALSE(observer.updates().empty()) << operation.operation;
    // The level goes back so that the next operation again meets a value the file would change.
    // The observer is cleared after this step because the write itself is reported to it.
    target->SetPrm(SMD_UID_MicGateLevel, 0, gateLevel, 0, 0, false);
    observer.clear();
    qk10Handler.clear();
  }
}

}  // namespace
