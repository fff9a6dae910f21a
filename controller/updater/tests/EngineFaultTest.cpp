// The update engine against a simulated mixer that drops, delays, fails or
// garbles answers, or goes away, on virtual time.
#include <algorithm>
#include <numeric>

#include "EngineRig.h"

namespace updatertest {
namespace {

using Kind = EngineEvent::Kind;
using sim::UpdateAnswer;
using sim::UpdateFault;
using sim::UpdateFaultKind;

constexpr uint64_t kSecond = 1'000'000'000;

class EngineFaults : public EngineRig {
 protected:
  void withFaults(std::vector<UpdateFault> rules,
                  std::vector<std::pair<std::string, std::string>> versions = {
                      {"BOOT", "V1.00"}, {"MAIN", "V1.50.6"}}) {
    prepareMixer = [rules, versions](sim::SimulatedMixer& mixer) {
      mixer.setFirmwareVersion(versionRecords(versions));
      mixer.setUpdateFaults({rules});
    };
  }
  bool failed(int id) const { return count(Kind::Done, id, true) > 0; }
  std::vector<uint64_t> requestTimes(int id) const {
    std::vector<uint64_t> times;
    for (const EngineEvent& event : events) {
      if (event.kind == Kind::Request && event.id == id) times.push_back(event.at);
    }
    return times;
  }
  uint64_t failureTime(int id) const {
    for (const EngineEvent& event : events) {
      if (event.kind == Kind::Done && event.error && event.id == id) return event.at;
    }
    return 0;
  }
  static std::vector<int> oneTo(int last) {
    std::vector<int> values(size_t(last), 0);
    std::iota(values.begin(), values.end(), 1);
    return values;
  }
};

// Answers that fail or go missing a few times: the engine's retries carry the
// update through, and the flash still ends up as the file says.
struct Recovered {
  const char* name;
  UpdateFault fault;
  int extraRequests;  // of the command the fault hits
  int command;
};

class EngineRecovers : public EngineFaults, public testing::WithParamInterface<Recovered> {};

TEST_P(EngineRecovers, AndWritesTheFile) {
  withFaults({GetParam().fault});
  EXPECT_TRUE(runUpdate("one-main"));
  expectFlashHolds("one-main", {"MAIN"});
  const int normal = GetParam().command == 7 ? 20 : 2;
  EXPECT_EQ(count(Kind::Request, GetParam().command), normal + GetParam().extraRequests);
  EXPECT_EQ(progress(), oneTo(20));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, EngineRecovers,
    testing::Values(
        Recovered{"PacketFailsTwice", {UpdateAnswer::DataPacket, UpdateFaultKind::Fail, 2}, 2, 7},
        Recovered{"PacketDropped", {UpdateAnswer::DataPacket, UpdateFaultKind::Drop, 1}, 1, 7},
        Recovered{
            "SettingFailsTwice", {UpdateAnswer::SectorSetting, UpdateFaultKind::Fail, 2}, 2, 6},
        // The late answer to the first try comes while the engine waits for
        // the next packet: it must not be taken for that packet's answer.
        Recovered{"PacketAnswerLate",
                  {UpdateAnswer::DataPacket, UpdateFaultKind::Late, 1, 6 * kSecond},
                  1,
                  7},
        // A reply of an accepted code but the wrong length is garbled: a
        // failure, asked again.
        Recovered{
            "SettingTooLong", {UpdateAnswer::SectorSetting, UpdateFaultKind::WrongLength, 1}, 1, 6},
        Recovered{"EraseAndWriteFailsOnce",
                  {UpdateAnswer::EraseAndWrite, UpdateFaultKind::Fail, 1},
                  1,
                  9}),
    [](const testing::TestParamInfo<Recovered>& info) { return info.param.name; });

// Each guard on virtual time: from the request it guards to the step's
// failure (or, for the area status, to the sector sent again).
struct GuardCase {
  const char* name;
  UpdateFault fault;
  int guarded;   // the request the guard starts with
  int endsWith;  // the failure it ends in; a request id when next is set
  bool next;     // ends with this request instead of a failure
  double seconds;
};

class Guards : public EngineFaults, public testing::WithParamInterface<GuardCase> {};

TEST_P(Guards, RunTheirTime) {
  const GuardCase& c = GetParam();
  withFaults({c.fault});
  const auto ended = [this, &c] {
    return c.next ? requestTimes(c.endsWith).size() >= 2 : failed(c.endsWith);
  };
  runUpdate("one-main", ended);
  ASSERT_TRUE(ended());
  const uint64_t from = c.next ? requestTimes(c.guarded).front() : requestTimes(c.guarded).back();
  const uint64_t to = c.next ? requestTimes(c.endsWith).back() : failureTime(c.endsWith);
  EXPECT_NEAR(double(to - from), c.seconds * kSecond, 0.05 * kSecond);
}

INSTANTIATE_TEST_SUITE_P(
    Durations, Guards,
    testing::Values(
        // The entry is answered only after the model name; without it the
        // entry's own guard ends the wait.
        GuardCase{"UpdateModeEntry",
                  {UpdateAnswer::EntryReply, UpdateFaultKind::Drop, 1},
                  2,
                  4,
                  false,
                  61.0},
        GuardCase{
            "Version", {UpdateAnswer::Version, UpdateFaultKind::Drop, 100}, 1, 1, false, 10.0},
        GuardCase{
            "AreaHeader", {UpdateAnswer::AreaHeader, UpdateFaultKind::Drop, 1}, 5, 5, false, 5.0},
        GuardCase{
            "AreaStatus", {UpdateAnswer::AreaStatus, UpdateFaultKind::Drop, 1}, 8, 6, true, 30.0},
        GuardCase{"AreaChecksum",
                  {UpdateAnswer::AreaChecksum, UpdateFaultKind::Drop, 1},
                  10,
                  10,
                  false,
                  30.0}),
    [](const testing::TestParamInfo<GuardCase>& info) { return info.param.name; });

// A failure answer of a fixed length that arrives one byte too long: the
// step repeats its command where it may, and otherwise reports the failure;
// the update is never reported written on it.
struct GarbledFailure {
  const char* name;
  UpdateAnswer answer;
  const char* file;
  int command;   // the command the answer belongs to
  int requests;  // of that command, with the one asked again; 0: not asked again
  int failure;   // the failure reported when not asked again
};

class EngineGarbledFailures : public EngineFaults,
                              public testing::WithParamInterface<GarbledFailure> {};

TEST_P(EngineGarbledFailures, AreRetriedOrReportedNeverTakenForSuccess) {
  const GarbledFailure& c = GetParam();
  withFaults({{c.answer, UpdateFaultKind::Fail, 1}, {c.answer, UpdateFaultKind::WrongLength, 1}},
             {{"BOOT", "V1.00"}, {"MAIN", "V1.50.6"}, {"DICE", "V1.0.2"}});
  const bool left = runUpdate(c.file, [this, &c] { return c.requests == 0 && failed(c.failure); });
  EXPECT_EQ(count(Kind::Done, 10, false), left ? 1 : 0);
  if (c.requests > 0) {
    EXPECT_TRUE(left);
    EXPECT_EQ(count(Kind::Request, c.command), c.requests);
  } else {
    EXPECT_FALSE(left);
    EXPECT_TRUE(failed(c.failure));
    EXPECT_TRUE(mixer().inUpdateMode());
  }
}

INSTANTIATE_TEST_SUITE_P(
    ExactLengthCodes, EngineGarbledFailures,
    testing::Values(
        GarbledFailure{"UpdateModeEntry", UpdateAnswer::EntryReply, "one-main", 2, 0, 4},
        GarbledFailure{"ModelName", UpdateAnswer::ModelName, "one-main", 4, 0, 4},
        GarbledFailure{"SectorSetting", UpdateAnswer::SectorSetting, "one-main", 6, 3, 0},
        // The area status is answered by sending the sector again.
        GarbledFailure{"AreaStatus", UpdateAnswer::AreaStatus, "one-main", 6, 3, 0},
        GarbledFailure{"EraseAndWrite", UpdateAnswer::EraseAndWrite, "one-main", 9, 3, 0},
        GarbledFailure{"Erase", UpdateAnswer::Erase, "dice-and-main", 13, 2, 0},
        GarbledFailure{"Write", UpdateAnswer::Write, "dice-and-main", 14, 2, 0},
        GarbledFailure{"AreaChecksum", UpdateAnswer::AreaChecksum, "one-main", 10, 0, 10}),
    [](const testing::TestParamInfo<GarbledFailure>& info) { return info.param.name; });

TEST_F(EngineFaults, PacketFailingThreeTimesEndsTheUpdate) {
  withFaults({{UpdateAnswer::DataPacket, UpdateFaultKind::Fail, 3}});
  EXPECT_FALSE(runUpdate("one-main", [this] { return failed(7); }));
  EXPECT_EQ(count(Kind::Request, 7), 3);
  EXPECT_TRUE(progress().empty());
}

// A bad area status (or a garbled one) sends the sector again; its packets
// are not counted twice, and counting goes on after the next good status.
TEST_F(EngineFaults, AreaStatusResendSendsTheSectorAgainWithoutCountingIt) {
  for (UpdateFaultKind kind : {UpdateFaultKind::Fail, UpdateFaultKind::WrongLength}) {
    SCOPED_TRACE(int(kind));
    events.clear();
    withFaults({{UpdateAnswer::AreaStatus, kind, 1}});
    EXPECT_TRUE(runUpdate("one-main"));
    expectFlashHolds("one-main", {"MAIN"});
    EXPECT_EQ(count(Kind::Request, 6), 3);
    int transmitted = 0;
    for (const EngineEvent& event : events) transmitted += event.kind == Kind::Transmitted;
    EXPECT_EQ(transmitted, 16 + 16 + 4);
    EXPECT_EQ(progress(), oneTo(20));
  }
}

TEST_F(EngineFaults, AreaStatusFailingThreeTimesEndsTheUpdate) {
  withFaults({{UpdateAnswer::AreaStatus, UpdateFaultKind::Fail, 3}});
  EXPECT_FALSE(runUpdate("one-main", [this] { return failed(8); }));
  EXPECT_EQ(count(Kind::Request, 9), 0);
}

// A failed area checksum answered with 1 writes the area again from its
// first packet; the progress goes back without a signal for the step back.
TEST_F(EngineFaults, ChecksumFailureAnsweredWithOneRewritesTheArea) {
  withFaults({{UpdateAnswer::AreaChecksum, UpdateFaultKind::Fail, 1}});
  answer = [](bool failed, int id) { return failed && id == 10 ? 1 : 0; };
  EXPECT_TRUE(runUpdate("one-main"));
  expectFlashHolds("one-main", {"MAIN"});
  std::vector<int> expected = oneTo(20);
  const std::vector<int> again = oneTo(20);
  expected.insert(expected.end(), again.begin(), again.end());
  EXPECT_EQ(progress(), expected);
  EXPECT_EQ(mixer().firmwareVersion(), versionRecords({{"BOOT", "V1.00"}, {"MAIN", "V1.50.7"}}));
}

TEST_F(EngineFaults, ChecksumFailureAnsweredWithZeroStops) {
  withFaults({{UpdateAnswer::AreaChecksum, UpdateFaultKind::Fail, 1}});
  EXPECT_FALSE(runUpdate("one-main", [this] { return failed(10); }));
  EXPECT_EQ(count(Kind::Request, 11), 0);
  EXPECT_TRUE(mixer().inUpdateMode());
}

// Guards on virtual time: a silent sector setting is asked three times, 5 s
// apart, and fails 5 s after the last.
TEST_F(EngineFaults, SilentSectorSettingTimesOutAfterThreeGuards) {
  withFaults({{UpdateAnswer::SectorSetting, UpdateFaultKind::Drop, 3}});
  EXPECT_FALSE(runUpdate("one-main", [this] { return failed(6); }));
  const std::vector<uint64_t> times = requestTimes(6);
  ASSERT_EQ(times.size(), 3u);
  EXPECT_NEAR(double(times[1] - times[0]), 5.0 * kSecond, 0.05 * kSecond);
  EXPECT_NEAR(double(times[2] - times[1]), 5.0 * kSecond, 0.05 * kSecond);
  EXPECT_NEAR(double(failureTime(6) - times[2]), 5.0 * kSecond, 0.05 * kSecond);
}

// Each erase-and-write is guarded by the sector's erase and write times: an
// erase time of -1 and a write time of 5 give 400 ms, times of 600 each 120 s.
TEST_F(EngineFaults, EraseAndWriteGuardFollowsTheSectorTimes) {
  withFaults({{UpdateAnswer::EraseAndWrite, UpdateFaultKind::Drop, 1},
              {UpdateAnswer::EraseAndWrite, UpdateFaultKind::Drop, 1, 0, 1}});
  EXPECT_TRUE(runUpdate("slow-sectors"));
  expectFlashHolds("slow-sectors", {"MAIN"});
  const std::vector<uint64_t> times = requestTimes(9);
  ASSERT_EQ(times.size(), 4u);
  EXPECT_NEAR(double(times[1] - times[0]), 0.4 * kSecond, 0.02 * kSecond);
  EXPECT_NEAR(double(times[3] - times[2]), 120.0 * kSecond, 0.05 * kSecond);
}

TEST_F(EngineFaults, PortSearchGivesUpAfterFiveTicks) {
  withFaults({});
  rebootsMs = {60'000};
  EXPECT_FALSE(runUpdate("one-main", [this] { return failed(3); }));
  const std::vector<uint64_t> ticks = requestTimes(3);
  ASSERT_EQ(ticks.size(), 5u);
  EXPECT_NEAR(double(failureTime(3) - requestTimes(2).at(0)), 15.0 * kSecond, 0.05 * kSecond);
}

TEST_F(EngineFaults, ModelNameIsAskedOnFiveTicksThenTimesOut) {
  withFaults({{UpdateAnswer::ModelName, UpdateFaultKind::Drop, 10}});
  EXPECT_FALSE(runUpdate("one-main", [this] { return failed(4); }));
  const std::vector<uint64_t> asks = requestTimes(4);
  ASSERT_EQ(asks.size(), 5u);
  EXPECT_NEAR(double(asks[1] - asks[0]), 5.0 * kSecond, 0.05 * kSecond);
  EXPECT_NEAR(double(failureTime(4) - asks[4]), 0.0, 0.05 * kSecond);
}

TEST_F(EngineFaults, UnplugMidTransferEndsInAPacketFailure) {
  withFaults({});
  bool unplugged = false;
  EXPECT_FALSE(runUpdate("one-main", [&, this] {
    if (!unplugged && progress().size() >= 5) {
      unplugged = true;
      computer().unplug(kMixerLocation);
    }
    return failed(7);
  }));
  EXPECT_TRUE(unplugged);
  // The packet in flight when the mixer went may still have been answered.
  EXPECT_GE(progress().size(), 5u);
  EXPECT_LE(progress().size(), 6u);
  EXPECT_EQ(count(Kind::Done, 7, true), 1);
}

// At each step of a two-area update the mixer is pulled out, or the engine is
// destroyed while the mixer still answers: either the engine reports a
// failure instead of waiting for ever, or it goes away without touching
// anything of its own afterwards (the sanitizer builds see that).
struct AtStep {
  const char* name;
  int command;  // the step, by the first request of this command in the update
  bool unplug;  // else the engine is destroyed there
};

class EngineStops : public EngineFaults, public testing::WithParamInterface<AtStep> {
 protected:
  // From the request to enter update mode on.
  bool requestedInUpdate(int id) const {
    const auto entry = std::find_if(events.begin(), events.end(), [](const EngineEvent& event) {
      return event.kind == Kind::Request && event.id == 2;
    });
    return std::any_of(entry, events.end(), [id](const EngineEvent& event) {
      return event.kind == Kind::Request && event.id == id;
    });
  }
  bool anyFailure() const {
    return std::any_of(events.begin(), events.end(), [](const EngineEvent& event) {
      return event.kind == Kind::Done && event.error;
    });
  }
};

TEST_P(EngineStops, AtEachStep) {
  const AtStep& c = GetParam();
  withFaults({}, {{"MAIN", "V1.50.7"}, {"DICE", "V1.0.3"}});
  bool reached = false;
  const bool left = runUpdate(
      "dice-and-main",
      [&, this] {
        if (!reached && requestedInUpdate(c.command)) {
          reached = true;
          if (c.unplug) computer().unplug(kMixerLocation);
        }
        if (!reached) return false;
        return !c.unplug || anyFailure();
      },
      300'000);
  EXPECT_FALSE(left);
  ASSERT_TRUE(reached);
  if (c.unplug) {
    EXPECT_TRUE(anyFailure());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, EngineStops,
    testing::Values(
        AtStep{"UnplugAtEntry", 2, true}, AtStep{"UnplugAtPortSearch", 3, true},
        AtStep{"UnplugAtModelName", 4, true}, AtStep{"UnplugAtVersion", 1, true},
        AtStep{"UnplugAtAllHeaders", 12, true}, AtStep{"UnplugAtAreaHeader", 5, true},
        AtStep{"UnplugAtSectorSetting", 6, true}, AtStep{"UnplugAtDataPacket", 7, true},
        AtStep{"UnplugAtAreaStatus", 8, true}, AtStep{"UnplugAtErase", 13, true},
        AtStep{"UnplugAtWrite", 14, true}, AtStep{"UnplugAtEraseAndWrite", 9, true},
        AtStep{"UnplugAtAreaChecksum", 10, true}, AtStep{"DestroyedAtEntry", 2, false},
        AtStep{"DestroyedAtPortSearch", 3, false}, AtStep{"DestroyedAtModelName", 4, false},
        AtStep{"DestroyedAtAllHeaders", 12, false}, AtStep{"DestroyedAtDataPacket", 7, false},
        AtStep{"DestroyedAtAreaStatus", 8, false}, AtStep{"DestroyedAtErase", 13, false},
        AtStep{"DestroyedAtAreaChecksum", 10, false}),
    [](const testing::TestParamInfo<AtStep>& info) { return info.param.name; });

// The leave task's port opens on the last port-search tick: the version
// request it sends still has its guard, so a mixer that does not answer ends
// the task with a version failure instead of an endless wait.
TEST_F(EngineFaults, LeaveTaskVersionRequestKeepsItsGuardOnTheLastTick) {
  withFaults({});
  rebootsMs = {2000, 18'000};
  beforeTask = [this](int task) {
    if (task == 2) mixer().setFaults({.silentOnVersion = true});
  };
  EXPECT_FALSE(runUpdate("one-main", [this] { return failed(1); }));
  const std::vector<uint64_t> versions = requestTimes(1);
  ASSERT_FALSE(versions.empty());
  EXPECT_NEAR(double(failureTime(1) - versions.back()), 10.0 * kSecond, 0.05 * kSecond);
}

// Nothing to write: an update with no flagged area finishes at once.
TEST_F(EngineFaults, UpdateWithoutFlaggedAreaFinishes) {
  withFaults({}, {{"MAIN", "V1.50.7"}});
  bool finished = false;
  onEvent = [&](CommandManager& engine) {
    const EngineEvent& last = events.back();
    if (engine.currentTask() == 0 && last.id == 1 && !last.error) {
      engine.calc_update_area_and_update_mode();
      EXPECT_FALSE(engine.isUpdateProg());
      if (count(Kind::Done, 1) == 1) later(engine, 1);
    } else if (engine.currentTask() == 1 && last.id == 10) {
      finished = !last.error;
    }
  };
  run(
      [&](CommandManager& engine) {
        ASSERT_TRUE(engine.createUpdateData(QString::fromStdString(udf("one-main"))));
        engine.startTask(0);
      },
      [&] { return finished; }, 120'000);
  EXPECT_TRUE(finished);
  EXPECT_EQ(count(Kind::Request, 5), 0);
}

// A sector without data and an area without sectors are passed over.
TEST_F(EngineFaults, EmptySectorsAndAreasArePassedOver) {
  withFaults({}, {{"BOOT", "V1.00"}, {"MAIN", "V1.50.6"}});
  EXPECT_TRUE(runUpdate("empty-parts"));
  const auto flash = mixer().flashSector("MAIN", 17);
  ASSERT_TRUE(flash.has_value());
  EXPECT_EQ(flash->size(), 700u);
  EXPECT_EQ(mixer().firmwareVersion(), versionRecords({{"BOOT", "V1.0.1"}, {"MAIN", "V1.50.7"}}));
}

}  // namespace
}  // namespace updatertest
