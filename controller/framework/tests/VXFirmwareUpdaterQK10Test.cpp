// The firmware updater with the mixer implementation behind it, over the
// real update engine, the bulk plug-in and a simulated mixer.
#include <CoreMIDI/CoreMIDI.h>

#include <QTimer>
#include <cmath>

#include "UpdaterRig.h"

namespace {

using updatertest::versionRecords;
using Versions = std::vector<std::pair<std::string, std::string>>;

constexpr uint64_t kSecond = 1'000'000'000;
constexpr const char* kFailed = "Update failed. Please check the connection.";
// The data packets of the QK20 file's four main-program areas, and where
// each area's packets begin.
constexpr int kMainPackets = (116 + 9 + 1 + 158) * 16;
const QList<int> kMainAreaStarts{0, 116 * 16, 125 * 16, 126 * 16};

const Versions kOlderMain{{"BOOT", "V1.00"}, {"MAIN", "V1.50.6"}, {"DICE", "V1.12"}};

using VXFirmwareUpdaterQK10 = UpdaterRig;

TEST_F(VXFirmwareUpdaterQK10, UpdateRunsThroughItsStatusTextsAndSucceedsOnce) {
  prepareMixer = [](sim::SimulatedMixer& mixer) {
    mixer.setFirmwareVersion(versionRecords(kOlderMain));
  };
  // The restarted mixer answers the version request more than once: run
  // on well past the first answer.
  uint64_t completedAt = 0;
  runUpdate([&] {
    if (completedAt == 0 && !texts.isEmpty() && texts.back() == "Completed.") {
      completedAt = elapsedNanos();
    }
    return completedAt != 0 && elapsedNanos() > completedAt + 30 * kSecond;
  });
  const QStringList expected{"Starting...",  "Executing...",        "Executing...", "Executing...",
                             "Executing...", "Update is completed", "Rebooting...", "Completed."};
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(results(), QList{VXFirmwareUpdater::UpdateSuccess});
  EXPECT_FALSE(updating);
  EXPECT_FALSE(updateAvailable);
  // Each area starts where the packets of the areas before it end; the
  // verification comes with every packet counted; the reboot's announcement
  // sets it back to 0 once it is out.
  ASSERT_EQ(progressAtText.size(), expected.size());
  EXPECT_EQ(progressAtText[0], 0.0);
  for (int area = 0; area < 4; ++area) {
    EXPECT_DOUBLE_EQ(progressAtText[1 + area], double(kMainAreaStarts[area]) / kMainPackets);
  }
  EXPECT_EQ(progressAtText[5], 1.0);
  EXPECT_EQ(progressAtText[7], 0.0);
  EXPECT_EQ(mixer().firmwareVersion(),
            versionRecords({{"BOOT", "V1.00"}, {"MAIN", "V1.50.7"}, {"DICE", "V1.12"}}));
  EXPECT_EQ(version("bootVerStr"), "V1.00");
  EXPECT_EQ(version("mainVerStr"), "V1.50.7");
  EXPECT_EQ(version("diceVerStr"), "V1.12");
}

// A forced update of a mixer whose main program carries a build text: the
// check shows what the update brings even for an equal version, and once the
// mixer is back every text is plain again, arrow and all flags gone.
TEST_F(VXFirmwareUpdaterQK10, ForcedUpdateEndsWithPlainVersionTexts) {
  prepareMixer = [](sim::SimulatedMixer& mixer) {
    mixer.setFirmwareVersion(versionRecords(
        {{"BOOT", "V1.00"}, {"MAIN", "V1.50.7"}, {"MAINBILD", "12"}, {"DICE", "V1.12"}}));
  };
  QString checked;
  run(
      "QK20",
      [&](VXFirmwareUpdater& updater) {
        updater.setOptions({{"modifierPressed", true}});
        QObject::connect(&updater, &VXFirmwareUpdater::updateAvailableChanged, &updater,
                         [&checked, &updater] {
                           if (!checked.isEmpty() || !updater.updateAvailable()) return;
                           checked = updater.updateVersion().value("mainVerStr").toString();
                           QTimer::singleShot(0, &updater, [&updater] { updater.update(); });
                         });
      },
      [this] { return texts.contains("Completed."); }, 1'200'000);
  EXPECT_EQ(checked, "V1.50.7      build 12   =>   V1.50.7");
  EXPECT_EQ(texts.count("Executing..."), 5);
  EXPECT_EQ(results(), QList{VXFirmwareUpdater::UpdateSuccess});
  EXPECT_EQ(version("bootVerStr"), "V1.00");
  EXPECT_EQ(version("mainVerStr"), "V1.50.7      build 12");
  EXPECT_EQ(version("diceVerStr"), "V1.12");
}

// After a failure part way through the view offers the update again: the
// new start sets the progress back to 0 before the update counts as running.
TEST_F(VXFirmwareUpdaterQK10, AnUpdateStartedAgainAfterAFailureBeginsAtNoProgress) {
  prepareMixer = [](sim::SimulatedMixer& mixer) {
    mixer.setFirmwareVersion(versionRecords(kOlderMain));
    mixer.setUpdateFaults(
        {{{sim::UpdateAnswer::DataPacket, sim::UpdateFaultKind::Fail, 3, 0, 100}}});
  };
  double progressAtFailure = -1.0;
  QList<double> progressAtStart;
  const auto started = [&progressAtStart](VXFirmwareUpdater& updater) {
    QObject::connect(&updater, &VXFirmwareUpdater::updatingChanged, [&progressAtStart, &updater] {
      if (updater.updating()) progressAtStart.append(updater.updateProgress());
    });
  };
  runUpdate(
      [&] {
        if (progressAtFailure < 0.0 && !results().isEmpty()) {
          progressAtFailure = updater().updateProgress();
          updater().update();
        }
        return progressAtStart.size() == 2;
      },
      1'200'000, started);
  EXPECT_EQ(results().value(0), VXFirmwareUpdater::UpdateFail);
  EXPECT_DOUBLE_EQ(progressAtFailure, 100.0 / kMainPackets);
  EXPECT_EQ(progressAtStart, (QList<double>{0.0, 0.0}));
  EXPECT_EQ(texts.mid(0, 4), (QStringList{"Starting...", "Executing...", kFailed, "Starting..."}));
}

// The facade has no progress signal: the view polls it. Every value read
// is a whole number of the update's packets, and it never goes back while
// the areas are written.
TEST_F(VXFirmwareUpdaterQK10, PolledProgressCountsWholePacketsOfTheUpdate) {
  prepareMixer = [](sim::SimulatedMixer& mixer) {
    mixer.setFirmwareVersion(versionRecords(kOlderMain));
  };
  QList<double> polled;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!texts.isEmpty() && texts.back() == "Executing...")
      polled.append(updater().updateProgress());
  });
  runUpdate([&] {
    if (!poll.isActive()) poll.start(500);
    return texts.contains("Update is completed");
  });
  ASSERT_GT(polled.size(), 10);
  for (int i = 0; i < polled.size(); ++i) {
    const double packets = polled[i] * kMainPackets;
    EXPECT_NEAR(packets, std::round(packets), 1e-6) << i;
    if (i > 0) {
      EXPECT_GE(polled[i], polled[i - 1]) << i;
    }
  }
  EXPECT_GT(polled.back(), 0.5);
}

}  // namespace

// What the check shows, by the versions the mixer reports: the built-in
// file has main-program areas of V1.50.7 and a sub-processor area of the
// model's version (QK20 V1.12, QK10 V1.05), and no boot area.
struct CheckCase {
  const char* name;
  std::string model;
  Versions versions;
  bool forced;
  const char* status;
  bool updateAvailable;
  const char* boot;
  const char* main;
  const char* dice;
};

class UpdaterCheck : public UpdaterRig, public testing::WithParamInterface<CheckCase> {};

TEST_P(UpdaterCheck, ShowsStatusAvailabilityAndVersionTexts) {
  const CheckCase& c = GetParam();
  model = c.model;
  if (!c.versions.empty()) {
    prepareMixer = [&c](sim::SimulatedMixer& mixer) {
      mixer.setFirmwareVersion(versionRecords(c.versions));
    };
  }
  // Set before the version reply has come.
  const auto started = [&c](VXFirmwareUpdater& updater) {
    if (c.forced) updater.setOptions({{"modifierPressed", true}});
  };
  run(QString::fromStdString(c.model), started,
      [this] { return updater().updateVersion().contains("mainVerStr"); });
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(updateAvailable, c.updateAvailable);
  EXPECT_FALSE(updating);
  EXPECT_EQ(version("bootVerStr"), c.boot);
  EXPECT_EQ(version("mainVerStr"), c.main);
  EXPECT_EQ(version("diceVerStr"), c.dice);
  EXPECT_TRUE(results().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Versions, UpdaterCheck,
    testing::Values(CheckCase{"UpToDate",
                              "QK20",
                              {{"BOOT", "V1.00"}, {"MAIN", "V1.50.7"}, {"DICE", "V1.12"}},
                              false,
                              "Already updated.",
                              false,
                              "V1.00",
                              "V1.50.7",
                              "V1.12"},
                    CheckCase{"OlderMain", "QK20", kOlderMain, false, "", true, "V1.00",
                              "V1.50.6   =>   V1.50.7", "V1.12"},
                    // An older sub processor brings the main program along; equal
                    // versions show no arrow even so.
                    CheckCase{"OlderDice",
                              "QK20",
                              {{"MAIN", "V1.50.7"}, {"DICE", "V1.11"}},
                              false,
                              "",
                              true,
                              "",
                              "V1.50.7",
                              "V1.11   =>   V1.12"},
                    CheckCase{"ForcedWithEqualVersions",
                              "QK20",
                              {{"BOOT", "V1.00"}, {"MAIN", "V1.50.7"}, {"DICE", "V1.12"}},
                              true,
                              "",
                              true,
                              "V1.00",
                              "V1.50.7",
                              "V1.12"},
                    // A newer device whose build differs from the file's still shows
                    // what the forced update brings.
                    CheckCase{"ForcedNewerWithBuild",
                              "QK20",
                              {{"MAIN", "V1.60.0"}, {"MAINBILD", "12"}, {"DICE", "V1.12"}},
                              true,
                              "",
                              true,
                              "",
                              "V1.60.0      build 12   =>   V1.50.7",
                              "V1.12"},
                    // Names are matched without case.
                    CheckCase{"LowerCaseNames",
                              "QK20",
                              {{"main", "V1.50.6"}, {"dice", "V1.11"}},
                              false,
                              "",
                              true,
                              "",
                              "V1.50.6   =>   V1.50.7",
                              "V1.11   =>   V1.12"},
                    CheckCase{"QK10AsItComes",
                              "QK10",
                              {},
                              false,
                              "",
                              true,
                              "V1.00",
                              "V1.20   =>   V1.50.7",
                              "V1.05"}),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// Read-only mode: the built-in file of the connected model gives its
// versions; nothing is asked of the mixer and nothing is reported.
struct ReadOnlyCase {
  std::string model;
  QVariantMap versions;
};

class UpdaterReadOnly : public UpdaterRig, public testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(UpdaterReadOnly, ReadsOnlyTheBuiltInFilesVersions) {
  model = GetParam().model;
  QStringList changes;
  const auto started = [&changes](VXFirmwareUpdater& updater) {
    for (auto signal :
         {&VXFirmwareUpdater::updateStatusMessageChanged,
          &VXFirmwareUpdater::updateAvailableChanged, &VXFirmwareUpdater::updatingChanged,
          &VXFirmwareUpdater::updateVersionChanged}) {
      QObject::connect(&updater, signal, [&changes] { changes.append("changed"); });
    }
  };
  run("QK Temp", started, [this] { return elapsedNanos() > 30 * kSecond; });
  EXPECT_EQ(versions, GetParam().versions);
  EXPECT_EQ(status, "");
  EXPECT_FALSE(updating);
  EXPECT_FALSE(updateAvailable);
  EXPECT_TRUE(changes.isEmpty());
  EXPECT_TRUE(results().isEmpty());
  if (!GetParam().model.empty()) {
    EXPECT_FALSE(mixer().inUpdateMode());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Models, UpdaterReadOnly,
    testing::Values(
        ReadOnlyCase{"QK20", {{"udfMainVerStr", "V1.50.7"}, {"udfDiceVerStr", "V1.12"}}},
        ReadOnlyCase{"QK10", {{"udfMainVerStr", "V1.50.7"}, {"udfDiceVerStr", "V1.05"}}},
        // No mixer, no product, no file.
        ReadOnlyCase{"", {}}),
    [](const testing::TestParamInfo<ReadOnlyCase>& info) {
      return info.param.model.empty() ? std::string("NoMixer") : info.param.model;
    });

// Failures on the way: the exact text, one UpdateFail, and no restart.
struct FailureCase {
  const char* name;
  std::vector<sim::UpdateFault> faults;
  bool silentOnVersion;  // in its normal mode
  bool update;           // the failure comes during the update, not the check
  QStringList texts;
  std::string records = {};  // the older main program when empty
};

class UpdaterFailure : public UpdaterRig, public testing::WithParamInterface<FailureCase> {};

TEST_P(UpdaterFailure, EndsTheTaskWithItsText) {
  const FailureCase& c = GetParam();
  prepareMixer = [&c](sim::SimulatedMixer& mixer) {
    mixer.setFirmwareVersion(c.records.empty() ? versionRecords(kOlderMain) : c.records);
    mixer.setUpdateFaults({c.faults});
    mixer.setFaults({.silentOnVersion = c.silentOnVersion});
  };
  // The facade's announcements in order: the failure is reported first,
  // then the update stops, then the text says why.
  QStringList events;
  const auto started = [&events](VXFirmwareUpdater& updater) {
    QObject::connect(&updater, &VXFirmwareUpdater::updateFinished,
                     [&events] { events.append("finished"); });
    QObject::connect(&updater, &VXFirmwareUpdater::updatingChanged, [&events, &updater] {
      events.append(updater.updating() ? "updating" : "not updating");
    });
    QObject::connect(&updater, &VXFirmwareUpdater::updateStatusMessageChanged,
                     [&events, &updater] { events.append(updater.updateStatusMessage()); });
  };
  // Run on after the failure: nothing more may come of it.
  uint64_t failedAt = 0;
  const auto done = [&] {
    if (failedAt == 0 && !results().isEmpty()) failedAt = elapsedNanos();
    return failedAt != 0 && elapsedNanos() > failedAt + 120 * kSecond;
  };
  if (c.update) {
    runUpdate(done, 1'200'000, started);
  } else {
    run("QK20", started, done, 300'000);
  }
  EXPECT_EQ(texts, c.texts);
  EXPECT_EQ(results(), QList{VXFirmwareUpdater::UpdateFail});
  EXPECT_FALSE(updating);
  ASSERT_GE(events.size(), 3);
  EXPECT_EQ(events.mid(events.size() - 3), (QStringList{"finished", "not updating", kFailed}));
}

using sim::UpdateAnswer;
using sim::UpdateFaultKind;

INSTANTIATE_TEST_SUITE_P(Faults, UpdaterFailure,
                         testing::Values(
                             // The version request at the check and the ones the port opening
                             // sends all go unanswered.
                             FailureCase{"CheckVersionUnanswered", {}, true, false, {kFailed}},
                             // Blank-padded names match no component: the reply tells nothing.
                             FailureCase{"CheckVersionNamesNoComponent",
                                         {},
                                         false,
                                         false,
                                         {kFailed},
                                         "BOOT    V1.00   MAIN    V1.50.6 DICE    V1.12   "},
                             // A packet that fails on every try.
                             FailureCase{"PacketFails",
                                         {{UpdateAnswer::DataPacket, UpdateFaultKind::Fail, 3}},
                                         false,
                                         true,
                                         {"Starting...", "Executing...", kFailed}},
                             FailureCase{"AreaHeaderFails",
                                         {{UpdateAnswer::AreaHeader, UpdateFaultKind::Fail, 1}},
                                         false,
                                         true,
                                         {"Starting...", "Executing...", kFailed}},
                             FailureCase{"EntryUnanswered",
                                         {{UpdateAnswer::EntryReply, UpdateFaultKind::Drop, 1}},
                                         false,
                                         true,
                                         {"Starting...", kFailed}}),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                           return std::string(info.param.name);
                         });

// The mixer is found, so its built-in file is loaded, but its port does not
// open: with the driver installed that is the device message. The check
// fails inside the implementation's construction, so the facade reads the
// text once it has the implementation, and the failure itself reaches no
// one; nothing is tried again.
struct PortCase {
  const char* name;
  void (*spoil)(MIDIDeviceRef mixer);
};

class UpdaterPortClosed : public UpdaterRig, public testing::WithParamInterface<PortCase> {};

TEST_P(UpdaterPortClosed, ShowsTheDeviceMessage) {
  prepareMixer = [](sim::SimulatedMixer&) {
    // The driver publishes the first model of its list under location | 0x100.
    MIDIObjectRef published = 0;
    MIDIObjectType type = kMIDIObjectType_Other;
    ASSERT_EQ(MIDIObjectFindByUniqueID(updatertest::kMixerLocation | 0x100, &published, &type),
              noErr);
    ASSERT_EQ(type, kMIDIObjectType_Device);
    GetParam().spoil(published);
  };
  run("QK20", {}, [this] { return elapsedNanos() > 60 * kSecond; });
  EXPECT_EQ(status, "Device is not detected. Please check the connection.");
  EXPECT_TRUE(texts.isEmpty());
  EXPECT_TRUE(results().isEmpty());
  EXPECT_FALSE(updating);
  EXPECT_FALSE(updateAvailable);
  EXPECT_FALSE(mixer().inUpdateMode());
}

INSTANTIATE_TEST_SUITE_P(
    Ports, UpdaterPortClosed,
    testing::Values(
        // The driver counts no bulk port for the mixer.
        PortCase{"NoBulkPort",
                 [](MIDIDeviceRef mixer) {
                   ASSERT_EQ(MIDIObjectSetIntegerProperty(mixer, CFSTR("BulkPorts"), 0), noErr);
                 }},
        // The port's source is not where its entity says: it cannot connect.
        PortCase{"SourceMissing",
                 [](MIDIDeviceRef mixer) {
                   const MIDIEndpointRef source =
                       MIDIEntityGetSource(MIDIDeviceGetEntity(mixer, 0), 0);
                   ASSERT_EQ(MIDIObjectSetIntegerProperty(source, kMIDIPropertyUniqueID, 0x7e5),
                             noErr);
                 }}),
    [](const testing::TestParamInfo<PortCase>& info) { return std::string(info.param.name); });

// No mixer: no product id, so no built-in file, and the check never starts.
TEST_F(VXFirmwareUpdaterQK10, WithoutMixerTheUpdateDataIsCorrupted) {
  model.clear();
  run("QK20", {}, [this] { return elapsedNanos() > 30 * kSecond; });
  EXPECT_EQ(status, "Update data is corrupted.");
  EXPECT_TRUE(texts.isEmpty());
  EXPECT_TRUE(results().isEmpty());
  EXPECT_FALSE(updateAvailable);
  EXPECT_TRUE(versions.isEmpty());
}

// The update view may clear or change the id from its updateFinished
// handler, which runs inside the implementation's own emission: the rest of
// that emission's work must neither crash nor reach the facade, and the
// engine goes with the implementation once the event loop runs.
TEST_F(VXFirmwareUpdaterQK10, ChangingTheIdFromTheImplementationsFailureIsSafe) {
  const struct {
    const char* next;
    QVariantMap versions;
  } cases[] = {{"", {}}, {"QK Temp", {{"udfMainVerStr", "V1.50.7"}, {"udfDiceVerStr", "V1.12"}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.next);
    texts.clear();
    prepareMixer = [](sim::SimulatedMixer& mixer) {
      mixer.setFirmwareVersion(versionRecords(kOlderMain));
      mixer.setFaults({.silentOnVersion = true});
    };
    QStringList textsAfter;
    const auto started = [&](VXFirmwareUpdater& updater) {
      QObject::connect(&updater, &VXFirmwareUpdater::updateFinished, &updater, [&] {
        updater.setDeviceID(c.next);
        textsAfter = texts;
      });
    };
    uint64_t failedAt = 0;
    run("QK20", started, [&] {
      if (failedAt == 0 && !results().isEmpty()) failedAt = elapsedNanos();
      return failedAt != 0 && elapsedNanos() > failedAt + 30 * kSecond;
    });
    EXPECT_EQ(results(), QList{VXFirmwareUpdater::UpdateFail});
    // Only the facade's own announcement of the new implementation.
    EXPECT_EQ(textsAfter, QStringList{""});
    EXPECT_EQ(texts, QStringList{""});
    EXPECT_EQ(status, "");
    EXPECT_EQ(versions, c.versions);
    EXPECT_FALSE(updating);
  }
}

// Clearing the id while the areas are written deletes the implementation
// and its engine with the update under way; the mixer stays in update mode
// and nothing more is reported.
TEST_F(VXFirmwareUpdaterQK10, ClearingTheIdDuringTheUpdateDeletesTheEngine) {
  prepareMixer = [](sim::SimulatedMixer& mixer) {
    mixer.setFirmwareVersion(versionRecords(kOlderMain));
  };
  uint64_t clearedAt = 0;
  runUpdate([&] {
    if (clearedAt == 0 && texts.contains("Executing...") && updater().updateProgress() > 0.0) {
      updater().setDeviceID("");
      clearedAt = elapsedNanos();
    }
    return clearedAt != 0 && elapsedNanos() > clearedAt + 120 * kSecond;
  });
  EXPECT_EQ(texts, (QStringList{"Starting...", "Executing...", ""}));
  EXPECT_TRUE(results().isEmpty());
  EXPECT_TRUE(mixer().inUpdateMode());
  EXPECT_TRUE(versions.isEmpty());
}
