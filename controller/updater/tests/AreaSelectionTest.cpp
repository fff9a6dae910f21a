// Version texts, the choice of the areas to write and the packet count of
// the progress display.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "CommandManager.h"
#include "UFAreaData.h"
#include "UpdaterReplies.h"

namespace updatertest {
namespace {

struct VersionCase {
  const char* text;
  int major, minor, revision;
};

class VersionParse : public testing::TestWithParam<VersionCase> {};

// The outputs start at -1, so a number the parser leaves unset fails the comparison. Success is
// expected even for text without any digits.
TEST_P(VersionParse, SplitsIntoThreeNumbers) {
  int major = -1, minor = -1, revision = -1;
  EXPECT_TRUE(CommandManager::getVersionNumber(QString::fromLatin1(GetParam().text), major, minor,
                                               revision));
  EXPECT_EQ(major, GetParam().major);
  EXPECT_EQ(minor, GetParam().minor);
  EXPECT_EQ(revision, GetParam().revision);
}

// The first character never counts towards the major number, whatever it is: "1.20" gives major 0
// and "15" gives major 5. Without a dot the minor number is read from the whole text, so "15"
// gives 15 and "V7" gives 0. A letter can separate the revision as a dot does, and a major number
// too large for an int becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, VersionParse,
    testing::Values(VersionCase{"V1.50.7", 1, 50, 7}, VersionCase{"V1.00", 1, 0, 0},
                    VersionCase{"V1.50a1", 1, 50, 1}, VersionCase{"V1.2b3", 1, 2, 3},
                    VersionCase{"V2.10.0", 2, 10, 0}, VersionCase{"", 0, 0, 0},
                    VersionCase{"1.20", 0, 20, 0}, VersionCase{"Vx.y.z", 0, 0, 0},
                    VersionCase{"V99999999999.1.2", 0, 1, 2}, VersionCase{"V7", 7, 0, 0},
                    VersionCase{"15", 5, 15, 0}));

// The engine without the bulk plug-in, with the device's versions handed in
// as the version reply would.
class AreaSelection : public testing::Test {
 protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "updater_selection_test";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process, so an existing one is kept. It holds on to
    // argc and argv by reference, which is why they are static.
    if (QCoreApplication::instance() == nullptr)
      app_ = std::make_unique<QCoreApplication>(argc, argv);
    engine_ = std::make_unique<CommandManager>();
  }

  // Builds a version reply of one zero byte followed by a name field and a version field for each
  // entry, both made with a size of 8. The tests read the result without running posted events, so
  // they rely on notify() having stored the versions when it returns.
  void deviceReports(const std::vector<std::pair<const char*, const char*>>& entries) {
    Bytes body{0x00};
    for (const auto& [component, version] : entries) {
      body = concat(body, text(component, 8));
      body = concat(body, text(version, 8));
    }
    const Bytes message = reply(0x10, 0x02, body);
    engine_->notify(1, message.data(), uint32_t(message.size()));
  }
  // One flag per area, in the order the areas have in the loaded file.
  std::vector<bool> flags() const {
    std::vector<bool> flagged;
    for (int i = 0; i < engine_->updateFile().areaCount(); ++i) {
      flagged.push_back(engine_->updateFile().area(i)->updateFlag());
    }
    return flagged;
  }
  static QString file(const char* name) {
    return QStringLiteral(UPDATER_TEST_FILES "/%1.udf").arg(QLatin1String(name));
  }

  // Declared before the engine, so the engine is destroyed while the application still exists.
  std::unique_ptr<QCoreApplication> app_;
  std::unique_ptr<CommandManager> engine_;
};

struct SelectionCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> device;
  bool force;
  std::vector<bool> flags;  // areas of dice-and-main: DICE, MAIN
  int updateMode;
};

// AreaSelection already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class Selects : public AreaSelection, public testing::WithParamInterface<SelectionCase> {};

// Loading, the device's versions and the force setting must all be in place before the
// calculation. For "OlderMain", 1.50.6 is below the file's 1.50.7, so MAIN is flagged, while DICE
// is equal and is left out. An empty device version counts as 0.0.0 and is therefore older. In
// these cases the mode is 1 exactly where both areas are flagged.
TEST_P(Selects, TheAreasToWrite) {
  ASSERT_TRUE(engine_->createUpdateData(file("dice-and-main")));
  deviceReports(GetParam().device);
  engine_->setModifierPressed(GetParam().force);
  engine_->calc_update_area_and_update_mode();
  EXPECT_EQ(flags(), GetParam().flags);
  EXPECT_EQ(engine_->updateMode(), GetParam().updateMode);
  EXPECT_EQ(engine_->isUpdateProg(), GetParam().flags[0] || GetParam().flags[1]);
}

// dice-and-main holds DICE V1.1.0 and MAIN V1.50.7.
INSTANTIATE_TEST_SUITE_P(
    Versions, Selects,
    testing::Values(
        SelectionCase{
            "OlderMain", {{"DICE", "V1.1.0"}, {"MAIN", "V1.50.6"}}, false, {false, true}, 0},
        SelectionCase{
            "Current", {{"DICE", "V1.1.0"}, {"MAIN", "V1.50.7"}}, false, {false, false}, 0},
        SelectionCase{
            "NewerOnDevice", {{"DICE", "V1.2.0"}, {"MAIN", "V2.0.0"}}, false, {false, false}, 0},
        SelectionCase{"Forced", {{"DICE", "V1.1.0"}, {"MAIN", "V1.50.7"}}, true, {true, true}, 1},
        // Forcing never writes a component the mixer does not list.
        SelectionCase{"ForcedUnlisted", {{"MAIN", "V1.50.7"}}, true, {false, true}, 0},
        // A new sub-processor firmware brings the main program with it.
        SelectionCase{"OlderDicePullsMain",
                      {{"DICE", "V1.0.9"}, {"MAIN", "V1.50.7"}},
                      false,
                      {true, true},
                      1},
        // Names are matched without regard to case.
        SelectionCase{
            "LowerCaseNames", {{"dice", "V1.1.0"}, {"main", "V1.50.6"}}, false, {false, true}, 0},
        SelectionCase{"EmptyDeviceVersion", {{"MAIN", ""}}, false, {false, true}, 0},
        SelectionCase{"NoEntries", {}, true, {false, false}, 0}),
    [](const testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });

// Before any calculation every area counts as one to write. The second load shows that a new file
// replaces the areas of the previous one, since the mode falls back to 0.
TEST_F(AreaSelection, AllAreasAreFlaggedAfterLoading) {
  ASSERT_TRUE(engine_->createUpdateData(file("dice-and-main")));
  EXPECT_EQ(flags(), (std::vector<bool>{true, true}));
  EXPECT_EQ(engine_->updateMode(), 1);
  ASSERT_TRUE(engine_->createUpdateData(file("one-main")));
  EXPECT_EQ(engine_->updateMode(), 0);
}

// After the calculation the total covers flagged areas only: it falls from 4560 packets, which is
// 285 * 16, to 168 * 16 = 2688.
TEST_F(AreaSelection, FullSizeFileCountsEveryPacketThenOnlyTheFlaggedOnes) {
  ASSERT_TRUE(engine_->createUpdateData(file("full-size")));
  EXPECT_EQ(engine_->totalBlockCount(), 4560);
  deviceReports({{"BOOT", "V1.50.7"}, {"MAIN", "V1.50.6"}, {"DICE", "V1.50.7"}});
  engine_->calc_update_area_and_update_mode();
  EXPECT_EQ(engine_->totalBlockCount(), (9 + 1 + 158) * 16);
  EXPECT_EQ(engine_->updateMode(), 1);
}

// Asking for an area that does not exist gives null, so callers have to check the pointer.
TEST_F(AreaSelection, AFileThatDoesNotLoadLeavesNoAreas) {
  EXPECT_FALSE(engine_->createUpdateData(file("missing")));
  EXPECT_EQ(engine_->updateFile().area(0), nullptr);
  EXPECT_EQ(engine_->totalBlockCount(), 0);
  EXPECT_FALSE(engine_->isUpdateProg());
}

// The first list is longer on purpose: appending would leave eight entries and overwriting in
// place would leave five. Only a full replacement gives three, with DICE last.
TEST_F(AreaSelection, AVersionReplyReplacesTheWholeList) {
  deviceReports({{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}, {"E", "5"}});
  deviceReports({{"BOOT", "V1.00"}, {"MAIN", "V1.50.6"}, {"DICE", "V1.0.3"}});
  QMutexLocker locker(&engine_->deviceVersionMutex());
  ASSERT_EQ(engine_->deviceVersions().size(), 3);
  EXPECT_EQ(engine_->deviceVersions()[2]->name, QStringLiteral("DICE"));
}

TEST_F(AreaSelection, WithoutThePlugInNothingOpens) {
  EXPECT_FALSE(engine_->isDriverInstalled());
  EXPECT_FALSE(engine_->openDevPort());
  engine_->connectedDevice();
  EXPECT_EQ(engine_->productId(), 0);
  // A non-null start value, never dereferenced, shows that the failing call clears the pointer
  // itself. The call after it shows that a null argument gives the same error code.
  CFBundleRef bundle = reinterpret_cast<CFBundleRef>(1);
  EXPECT_EQ(CommandManager::GetPlugInRef(&bundle), -18);
  EXPECT_EQ(bundle, nullptr);
  EXPECT_EQ(CommandManager::GetPlugInRef(nullptr), -18);
}

// A mixer that floods the port with replies: what waits for the main thread
// stays bounded, and the replies still waiting are handled in order.
TEST_F(AreaSelection, RepliesWaitingForTheMainThreadAreBounded) {
  UpdaterTiming timing;
  timing.replyPauseMs = 0;
  CommandManager engine(nullptr, timing);
  int done = 0;
  // Connected without a context object, so the lambda runs directly when the signal is emitted and
  // done is up to date as soon as the events are handled.
  QObject::connect(&engine, &CommandManager::commandDone, [&](bool error, int id, int*) {
    if (!error && id == 1) ++done;
  });
  engine.requestProcess(4);
  const Bytes message = reply(0x10, 0x02, concat({0x00}, concat(text("MAIN", 8), text("V1.5", 8))));
  // This thread runs no event loop here, so nothing is handled between the calls and the replies
  // pile up to 20 times the limit.
  for (int i = 0; i < 20 * CommandManager::kMostWaitingReplies; ++i) {
    engine.notify(1, message.data(), uint32_t(message.size()));
  }
  // Delivers the events posted to this engine only. Just the permitted number gets handled; the
  // surplus was dropped on arrival and does not turn up later.
  QCoreApplication::sendPostedEvents(&engine);
  EXPECT_EQ(done, CommandManager::kMostWaitingReplies);
  // Handled ones make room again.
  engine.notify(1, message.data(), uint32_t(message.size()));
  QCoreApplication::sendPostedEvents(&engine);
  EXPECT_EQ(done, CommandManager::kMostWaitingReplies + 1);
}

}  // namespace
}  // namespace updatertest
