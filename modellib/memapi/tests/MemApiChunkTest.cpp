// Chunk files through IMemAPI: what each getter hands out, what each setter
// sends first and recalls, and the slots each kind accepts.

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "MemApiFixture.h"
#include "RecordingObserver.h"

namespace {

// Asks a getter for all slots in one file; the slot setters refuse it.
constexpr uint16_t kAll = 0xFFFF;

// Copies the file and frees the getter's malloc buffer, which belongs to the caller.
std::vector<uint8_t> take(uint8_t* data, uint32_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  std::free(data);
  return bytes;
}

class MemApiChunkTest : public MemApiFixture {
 protected:
  std::vector<uint8_t> scene(IMemAPI* memApi, bool dropMasterVolume = false) {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(memApi->GetSceneData(&data, &size, dropMasterVolume), S_OK);
    return take(data, size);
  }
};

// One chunk kind: its getter and setter on a slot, the command its setter
// sends, and a parameter it carries.
struct ChunkCase {
  // The slot goes to the getter and setter, while id and channel name the parameter that is
  // checked. The changed value must differ from what qk10 holds, or the recall would have nothing
  // to report.
  const char* name;
  HRESULT (*get)(IMemAPI*, uint8_t**, uint32_t*, uint16_t slot);
  HRESULT (*set)(IMemAPI*, const uint8_t*, uint32_t, uint16_t slot, bool send);
  uint16_t slot;
  uint16_t command;
  uint16_t id;
  uint16_t channel;
  int32_t changed;
};

// The equalizer kinds have no slots and ignore that argument. Slots count from 0 but the command
// names from 1, so slot 1 is expected to send CMD_PRESET_VOICE_DATA_2 and slot 2
// CMD_GAME_EFFECT_DATA_3.
const ChunkCase kChunkCases[] = {
    {"MonitorEq",
     [](IMemAPI* m, uint8_t** d, uint32_t* s, uint16_t) { return m->GetMonitorEqData(d, s); },
     [](IMemAPI* m, const uint8_t* d, uint32_t s, uint16_t, bool send) {
       return m->SetMonitorEqData(d, s, send);
     },
     0, CMD_MONITOR_EQ_DATA, SMD_UID_MonitorEqV21G, 0, 200},
    {"MicEq", [](IMemAPI* m, uint8_t** d, uint32_t* s, uint16_t) { return m->GetMicEqData(d, s); },
     [](IMemAPI* m, const uint8_t* d, uint32_t s, uint16_t, bool send) {
       return m->SetMicEqData(d, s, send);
     },
     0, CMD_MIC_EQ_DATA, SMD_UID_MicEqV21G, 0, 200},
    {"PresetVoice slot 1",
     [](IMemAPI* m, uint8_t** d, uint32_t* s, uint16_t slot) {
       return m->GetPresetVoiceData(d, s, slot);
     },
     [](IMemAPI* m, const uint8_t* d, uint32_t s, uint16_t slot, bool send) {
       return m->SetPresetVoiceData(d, s, slot, send);
     },
     1, CMD_PRESET_VOICE_DATA_2, SMD_UID_PresetVoiceName, 1, 'Q'},
    {"GameEffect slot 2",
     [](IMemAPI* m, uint8_t** d, uint32_t* s, uint16_t slot) {
       return m->GetGameEffectData(d, s, slot);
     },
     [](IMemAPI* m, const uint8_t* d, uint32_t s, uint16_t slot, bool send) {
       return m->SetGameEffectData(d, s, slot, send);
     },
     2, CMD_GAME_EFFECT_DATA_3, SMD_UID_BinauralVPosition, 2, 11},
};

TEST_F(MemApiChunkTest, EveryKind_CarriesItsValuesToTheOtherModelAndIsSentFirst) {
  for (const ChunkCase& c : kChunkCases) {
    SCOPED_TRACE(c.name);
    qk10Handler.clear();
    // The change is made in qk20 and travels to qk10 only through the file, which shows that one
    // model's file is accepted by the other.
    ASSERT_EQ(qk20->SetPrm(c.id, c.channel, c.changed, 0, 0, false), S_OK);
    uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(c.get(qk20, &data, &size, c.slot), S_OK);
    std::vector<uint8_t> file = take(data, size);

    RecordingObserver observer;
    qk10->RegisterObserver(c.id, c.channel, &observer);
    qk10->setDirty(true);
    // The hook reads qk10's memory at the moment the command goes out.
    int32_t storedWhenSent = -1;
    qk10Handler.onSend = [&](const SentCommand&) { storedWhenSent = value(qk10, c.id, c.channel); };
    ASSERT_EQ(c.set(qk10, file.data(), uint32_t(file.size()), c.slot, true), S_OK);
    // The hook refers to a local of this loop pass, so it is removed before that local goes out of
    // scope.
    qk10Handler.onSend = nullptr;
    ASSERT_EQ(qk10Handler.sent().size(), 1u);
    EXPECT_EQ(qk10Handler.sent()[0].command, c.command);
    // The bytes sent are the file as given, not one rebuilt from memory after the recall.
    EXPECT_EQ(qk10Handler.sent()[0].data, file);
    // The old value was still stored during the send, so sending comes before applying.
    EXPECT_NE(storedWhenSent, c.changed);
    EXPECT_EQ(value(qk10, c.id, c.channel), c.changed);
    EXPECT_EQ(observer.updates().size(), 1u);
    EXPECT_EQ(qk10->IsDirty(), S_FALSE);
    // The observer lives for one loop pass only and has to be unregistered before it is destroyed.
    qk10->UnregisterObserver(c.id, c.channel, &observer);

    // Without send the recall is local.
    qk10Handler.clear();
    ASSERT_EQ(c.set(qk10, file.data(), uint32_t(file.size()), c.slot, false), S_OK);
    EXPECT_TRUE(qk10Handler.sent().empty());
  }
}

TEST_F(MemApiChunkTest, Slots_OutOfRangeAreRefusedBeforeSending) {
  std::vector<uint8_t> file;
  {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(qk10->GetPresetVoiceData(&data, &size, 0), S_OK);
    file = take(data, size);
  }
  const uint32_t size = uint32_t(file.size());
  // 2 and 3 are the first numbers past the two preset voice and three game effect slots. All three
  // calls ask for sending, so an empty list of commands shows that the slot is checked first.
  EXPECT_EQ(qk10->SetPresetVoiceData(file.data(), size, 2, true), E_FAIL);
  EXPECT_EQ(qk10->SetPresetVoiceData(file.data(), size, kAll, true), E_FAIL);
  EXPECT_EQ(qk10->SetGameEffectData(file.data(), size, 3, true), E_FAIL);
  EXPECT_TRUE(qk10Handler.sent().empty());

  uint8_t* data = nullptr;
  uint32_t got = 0;
  EXPECT_EQ(qk10->GetPresetVoiceData(&data, &got, 2), E_FAIL);
  EXPECT_EQ(qk10->GetGameEffectData(&data, &got, 3), E_FAIL);
  // Reading all slots at once is allowed, unlike recalling them. Each successful call hands out a
  // new buffer, which is freed before the pointer is used again.
  EXPECT_EQ(qk10->GetGameEffectData(&data, &got, kAll), S_OK);
  std::free(data);
  EXPECT_EQ(qk10->GetPresetVoiceData(&data, &got, kAll), S_OK);
  std::free(data);
  EXPECT_EQ(qk10->GetMicEqData(nullptr, &got), E_POINTER);
  EXPECT_EQ(qk10->GetMicEqData(&data, nullptr), E_POINTER);
  // The size is not zero, so the null pointer is the only thing wrong with the call.
  EXPECT_EQ(qk10->SetMicEqData(nullptr, 64, true), E_POINTER);
  EXPECT_TRUE(qk10Handler.sent().empty());
}

TEST_F(MemApiChunkTest, SceneSendModes_SceneThenStoreOrSceneOnlyOrNothing) {
  std::vector<uint8_t> file = scene(qk20);
  struct Mode {
    IMemAPI::SEND mode;
    std::vector<uint16_t> commands;
  };
  // The commands are compared as a list, so their order counts: the scene has to reach the device
  // before the command that stores it.
  const Mode modes[] = {{IMemAPI::SEND_NONE, {}},
                        {IMemAPI::SEND_SCENE_AND_STORE, {CMD_SCENE_DATA, CMD_STORE_1}},
                        {IMemAPI::SEND(2), {CMD_SCENE_DATA}}};
  for (const Mode& m : modes) {
    qk10Handler.clear();
    ASSERT_EQ(qk10->SetSceneData(file.data(), uint32_t(file.size()), m.mode), S_OK);
    std::vector<uint16_t> commands;
    for (const SentCommand& sent : qk10Handler.sent()) commands.push_back(sent.command);
    EXPECT_EQ(commands, m.commands) << "mode " << m.mode;
  }
}

TEST_F(MemApiChunkTest, MalformedScene_IsNotSentFailsAndLeavesTheDirtyMark) {
  std::vector<uint8_t> file = scene(qk10);
  // 40 bytes leave the first 32-byte chunk header whole and only 8 bytes of what follows, so the
  // header promises more than the file holds.
  file.resize(40);
  qk10->setDirty(true);
  EXPECT_EQ(qk10->SetSceneData(file.data(), uint32_t(file.size()), IMemAPI::SEND_SCENE_AND_STORE),
            E_FAIL);
  EXPECT_TRUE(qk10Handler.sent().empty());
  EXPECT_EQ(qk10->IsDirty(), S_OK);
}

TEST_F(MemApiChunkTest, SceneWithoutMasterVolume_IsTheSameFile) {
  // The flag is passed on to GetSceneData and must make no difference to a single byte.
  EXPECT_EQ(scene(qk10, true), scene(qk10, false));
}

// An "All" file as the device would send it, made by the bundle's own
// process-wide engine with one value changed from its default.
std::vector<uint8_t> allFile(const ModelPlugIn& bundle, uint16_t modelNumber, uint16_t id,
                             int32_t changed) {
  using Init = int32_t (*)(uint16_t);
  using SetItem = int32_t (*)(uint16_t, uint16_t, uint16_t, int32_t*, uint16_t, uint16_t);
  using GetAll = int32_t (*)(uint32_t*, uint8_t*);
  auto init = reinterpret_cast<Init>(dlsym(bundle.handle(), "smd_Init"));
  auto setItem = reinterpret_cast<SetItem>(dlsym(bundle.handle(), "smd_SetItemData"));
  auto getAll = reinterpret_cast<GetAll>(dlsym(bundle.handle(), "smd_GetAllData"));
  // Each failure in this helper gives an empty file, which the callers catch with an ASSERT before
  // they use it.
  if (!init || !setItem || !getAll) return {};
  init(modelNumber);
  setItem(1, 6, 0, &changed, id, 0);
  uint32_t size = 0;
  // The first call has no buffer and only fetches the size; the second fills a buffer of exactly
  // that size.
  if (getAll(&size, nullptr) < 0) return {};
  std::vector<uint8_t> file(size);
  if (getAll(&size, file.data()) < 0) return {};
  return file;
}

TEST_F(MemApiChunkTest, SetAllData_FromDeviceClearsTheMarkFromTheHostSetsIt) {
  const std::vector<uint8_t> file = allFile(qk10Bundle, 0, SMD_UID_MonitorHpVolume, 9);
  ASSERT_FALSE(file.empty());
  RecordingObserver observer;
  qk10->RegisterObserver(SMD_UID_MonitorHpVolume, 0, &observer);

  // The mark is set first so that its clearing by a recall from the device can be seen.
  qk10->setDirty(true);
  ASSERT_EQ(qk10->SetAllData(file.data(), uint32_t(file.size()), true), S_OK);
  EXPECT_EQ(value(qk10, SMD_UID_MonitorHpVolume), 9);
  EXPECT_EQ(observer.updates().size(), 1u);
  EXPECT_EQ(qk10->IsDirty(), S_FALSE);

  // The same file again changes nothing, so the host's recall leaves the mark.
  ASSERT_EQ(qk10->SetAllData(file.data(), uint32_t(file.size()), false), S_OK);
  EXPECT_EQ(qk10->IsDirty(), S_FALSE);
  ASSERT_EQ(qk10->SetPrm(SMD_UID_MonitorHpVolume, 0, 30, 0, 0, false), S_OK);
  ASSERT_EQ(qk10->SetAllData(file.data(), uint32_t(file.size()), false), S_OK);
  EXPECT_EQ(qk10->IsDirty(), S_OK);
  // Trace of the three updates: one for the first recall to 9, none for the repeat, one for the
  // write of 30 and one for the recall back to 9.
  EXPECT_EQ(observer.updates().size(), 3u);
  // SetAllData takes values in but sends no command, whichever side the file is said to come from.
  EXPECT_TRUE(qk10Handler.sent().empty());
}

TEST_F(MemApiChunkTest, SetAllData_FailedRecallScansNothingAndKeepsTheMark) {
  std::vector<uint8_t> file = allFile(qk10Bundle, 0, SMD_UID_MonitorHpVolume, 9);
  ASSERT_FALSE(file.empty());
  // A single missing byte at the end must be enough to refuse the whole file.
  file.resize(file.size() - 1);
  RecordingObserver observer;
  qk10->RegisterObserver(SMD_UID_MonitorHpVolume, 0, &observer);
  qk10->setDirty(true);
  EXPECT_EQ(qk10->SetAllData(file.data(), uint32_t(file.size()), true), E_FAIL);
  EXPECT_EQ(qk10->IsDirty(), S_OK);
  // The changed volume is in the cut file, so an update here would mean that part of it had been
  // applied.
  EXPECT_TRUE(observer.updates().empty());
  EXPECT_EQ(qk10->SetAllData(nullptr, 10, true), E_POINTER);
}

}  // namespace
