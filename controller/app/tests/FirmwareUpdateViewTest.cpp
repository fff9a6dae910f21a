// The firmware update view in a window on the display over the real
// updater, update engine, bulk plug-in and a simulated mixer, on the update
// rig's virtual time: what the user sees from the check to the end of an
// update, and what the view refuses while one runs.
#include <ApplicationQmlTypes.h>
#include <VXFramework.h>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <functional>
#include <vector>

#include "UpdaterRig.h"

namespace {

using updatertest::versionRecords;
using Versions = std::vector<std::pair<std::string, std::string>>;

// Drives the view as a user would and checks what it shows. A test sets up the mixer first, then
// runSteps builds the window inside the rig's loop and walks a list of steps, each a condition to
// wait for and an action to take once it holds. The view is read and changed through the property
// and object names of its QML, while a listener on the updater's status signal collects what was
// shown. Window, view and updater exist only while runSteps runs, so checks on them belong in
// steps; the collected list and the mixer can still be read afterwards.
constexpr const char* kFailed = "Update failed. Please check the connection.";
// The same versions as the update would install, so the check has nothing to offer and ends in
// isNotHaveToUpdate.
const Versions kUpToDate{{"BOOT", "V1.00"}, {"MAIN", "V1.50.7"}, {"DICE", "V1.12"}};
// MAIN alone is behind, V1.50.6 against V1.50.7, which is enough for the check to end in
// updatable.
const Versions kOlderMain{{"BOOT", "V1.00"}, {"MAIN", "V1.50.6"}, {"DICE", "V1.12"}};

// The shell's stand-in: the design-size window with the view in it.
const QByteArray kWindow = R"(
import QtQuick
import QtQuick.Window
import "qrc:/view"
Window {
    property alias view: view
    width: 960
    height: 540
    visible: true
    color: "black"
    FirmwareUpdateView { id: view }
}
)";

// One thing the user waits for, and what they do then.
struct Step {
  const char* name;
  // Asked again and again until it holds, so it must be cheap and must bear being called many
  // times.
  std::function<bool()> ready;
  // May be empty when a step only waits.
  std::function<void()> act;
};

// What the status line and the bar show at one status message.
struct Shown {
  QString text;
  bool indeterminate;
  bool operator==(const Shown&) const = default;
};

// GoogleTest finds this by its name and argument type and uses it to print the lists when they
// differ.
void PrintTo(const Shown& shown, std::ostream* out) {
  *out << '"' << shown.text.toStdString() << '"' << (shown.indeterminate ? " indeterminate" : "");
}

class FirmwareUpdateView : public updatertest::MixerLoopRig {
 protected:
  // The view needs a window and input, so the rig gets a QGuiApplication here and not a plain core
  // application.
  std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv) override {
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    // A function's static is initialised once per process, so the QML types are registered a
    // single time however many applications the tests create.
    static const bool registered = [] {
      registerApplicationQmlTypes();
      return true;
    }();
    (void)registered;
    return app;
  }

  // Runs the steps in order, each once it is ready, until the last has
  // run or limitMs of virtual time passed.
  void runSteps(std::vector<Step> steps, uint64_t limitMs = 1'200'000) {
    // Index of the step being waited for; done advances it, and the check after the loop reads how
    // far it came.
    size_t next = 0;
    const auto make = [this] {
      engine_ = std::make_unique<QQmlApplicationEngine>();
      VXFramework::initialize(qGuiApp, engine_.get(), QUrl());
      QQmlComponent component(engine_.get());
      // The text comes from kWindow; the URL only serves as the base for relative names and as the
      // file name in error messages.
      component.setData(kWindow, QUrl("qrc:/FirmwareUpdateViewTestWindow.qml"));
      // The caller owns what create() returns, which is why unmake deletes the window.
      window_ = qobject_cast<QQuickWindow*>(component.create());
      ASSERT_NE(window_, nullptr) << component.errorString().toStdString();
      // The alias in kWindow makes the view reachable as a property of the window.
      view_ = window_->property("view").value<QObject*>();
      // Looked up by type, since the updater is a child object inside the view.
      updater_ = view_->findChild<VXFirmwareUpdater*>();
      ASSERT_NE(updater_, nullptr);
      // After the view's own reaction, which was connected first.
      QObject::connect(updater_, &VXFirmwareUpdater::updateStatusMessageChanged, [this] {
        // The connection has no context object, so this runs directly within the emission and
        // catches the texts of that moment. A repeated message therefore gets an entry of its own.
        shown.append({part("statusText")->property("text").toString(),
                      part("progressBar")->property("indeterminate").toBool()});
      });
    };
    const auto done = [&] {
      // A step whose condition already holds runs in the same call as the one before it, with no
      // turn of the loop between them.
      while (next < steps.size() && steps[next].ready()) {
        if (steps[next].act) steps[next].act();
        ++next;
      }
      // True ends the loop early; otherwise it runs on until limitMs.
      return next == steps.size();
    };
    const auto unmake = [this] {
      // The window goes before the engine, as its objects and bindings still belong to a living
      // QML context while they are destroyed.
      delete window_;
      engine_.reset();
      // Objects given to deleteLater would otherwise wait for another turn of the event loop; this
      // deletes them now.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // The window is made and destroyed through the rig's loop and not around it, so both happen
    // while the application exists.
    runLoop(make, done, limitMs, unmake);
    // After a timeout this names the first step that did not run, which tells where the update
    // stopped.
    EXPECT_EQ(next, steps.size()) << "waited in vain for: "
                                  << (next < steps.size() ? steps[next].name : "");
  }

  // The name is the item's objectName in the QML, so renaming a part there breaks the lookup.
  // EXPECT is used because ASSERT cannot stand in a function that returns a value.
  QQuickItem* part(const char* name) const {
    auto* item = view_->findChild<QQuickItem*>(name);
    EXPECT_NE(item, nullptr) << name;
    return item;
  }
  QString stateName() const { return view_->property("stateName").toString(); }
  QString statusLine() const { return part("statusText")->property("text").toString(); }
  QString row(const char* name) const { return part(name)->property("value").toString(); }
  bool isOpen() const { return view_->property("opened").toBool(); }
  // Open, and its check started, which waits for the view's first frame.
  bool isChecked() const { return isOpen() && !view_->property("checkPending").toBool(); }
  // The buttons and the bar that are shown, in a fixed order.
  QStringList visibleParts() const {
    // The fixed order lets a test compare with a literal list. isVisible also answers false when a
    // parent of the item is hidden.
    QStringList found;
    for (const char* name : {"cancelButton", "startButton", "okButton", "progressBar"}) {
      if (part(name)->isVisible()) found.append(name);
    }
    return found;
  }

  // The view's functions are written in QML and have no C++ declaration, so they are called by
  // name.
  void open() { QMetaObject::invokeMethod(view_, "open"); }
  void close() { QMetaObject::invokeMethod(view_, "close"); }
  void click(const char* name) {
    QQuickItem* item = part(name);
    // The click needs window coordinates, hence the mapping from the item's own. An unscaled 80 by
    // 30 button with its corner at (100, 200) is clicked at (140, 215). The event goes to the
    // window even when the item is disabled, which the test of a running update relies on.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
  }
  // Sent to the window and not to an item, so it takes the way of a real key press, through
  // whatever has the focus.
  void pressEscape() { QTest::keyClick(window_, Qt::Key_Escape); }
  void saveScreenshot(const char* name) {
    const QImage shot = window_->grabWindow();
    EXPECT_FALSE(shot.isNull());
    // The folder is a macro set by the build, joined to the pattern at compile time; the name then
    // replaces %1.
    EXPECT_TRUE(shot.save(QString(FIRMWARE_VIEW_SCREENSHOT_DIR "/%1.png").arg(name)));
  }

  VXFirmwareUpdater& updater() const { return *updater_; }
  QObject& view() const { return *view_; }

  // Grows with every status message from the moment the window is made, so a test that wants one
  // phase clears it first.
  QList<Shown> shown;

 private:
  std::unique_ptr<QQmlApplicationEngine> engine_;
  // This and the two pointers below are set in make and not reset in unmake, so they may be used
  // only while the steps run. The view and the updater are destroyed along with the window.
  QQuickWindow* window_ = nullptr;
  QObject* view_ = nullptr;
  VXFirmwareUpdater* updater_ = nullptr;
};

auto mixerReporting(const Versions& versions) {
  // Captures the versions by copy, because the returned function is kept in prepareMixer and
  // called later, when the rig sets up its mixer.
  return [versions](sim::SimulatedMixer& mixer) {
    mixer.setFirmwareVersion(versionRecords(versions));
  };
}

TEST_F(FirmwareUpdateView, UpToDateMixerOffersOnlyOk) {
  prepareMixer = mixerReporting(kUpToDate);
  // The first step is ready at once: its action runs as soon as the window exists.
  runSteps({{"the window", [] { return true; }, [this] { open(); }},
            {"the check's result", [this] { return stateName() == "isNotHaveToUpdate"; },
             [this] {
               EXPECT_EQ(statusLine(), "Already updated.");
               EXPECT_EQ(visibleParts(), QStringList{"okButton"});
               EXPECT_TRUE(part("okButton")->hasActiveFocus());
               EXPECT_EQ(row("bootRow"), "V1.00");
               EXPECT_EQ(row("mainRow"), "V1.50.7");
               EXPECT_EQ(row("diceRow"), "V1.12");
               EXPECT_FALSE(view().property("errorStatus").toBool());
             }}},
           60'000);
}

TEST_F(FirmwareUpdateView, HeldModifierOffersTheUpdateOfAnUpToDateMixer) {
  prepareMixer = mixerReporting(kUpToDate);
  runSteps(
      {{"the window", [] { return true; },
        [this] {
          // Set before open(), so that it already holds when the check compares versions. The same
          // mixer without it gets only OK.
          view().setProperty("modifierPressed", true);
          open();
        }},
       {"the check's result", [this] { return stateName() == "updatable"; },
        [this] {
          EXPECT_EQ(statusLine(), "");
          EXPECT_EQ(visibleParts(), (QStringList{"cancelButton", "startButton", "progressBar"}));
          EXPECT_TRUE(part("startButton")->isEnabled());
          // CANCEL and not START has the focus, so a stray key does not begin an update.
          EXPECT_TRUE(part("cancelButton")->hasActiveFocus());
        }}},
      60'000);
}

TEST_F(FirmwareUpdateView, UpdateRunsToCompletionAndCannotBeClosedMeanwhile) {
  prepareMixer = mixerReporting(kOlderMain);
  double progressSeen = 0.0;
  runSteps({{"the window", [] { return true; }, [this] { open(); }},
            {"the offer", [this] { return stateName() == "updatable"; },
             [this] {
               EXPECT_EQ(row("mainRow"), "V1.50.6   =>   V1.50.7");
               // Drops the messages of the check, so that the list compared at the end begins with
               // "Starting...".
               shown.clear();
               click("startButton");
             }},
            {"the areas written",
             [&] {
               // More than a fifth of the bar proves that writing is under way and not merely
               // begun. The local is captured by reference, which works because runSteps returns
               // only after its steps are done.
               progressSeen = part("progressBar")->property("value").toDouble();
               return progressSeen > 0.2;
             },
             [this] {
               saveScreenshot("firmware_update_in_progress");
               EXPECT_EQ(statusLine(), "Executing...");
               EXPECT_FALSE(part("startButton")->isEnabled());
               EXPECT_FALSE(part("cancelButton")->isEnabled());
               // Both ways out are tried: the key, and a click on the button that was just seen
               // disabled.
               pressEscape();
               click("cancelButton");
             }},
            {"a moment after Escape and CANCEL", [] { return true; },
             [this] {
               // Neither attempt may close the view or change its state, as the mixer is still
               // being written.
               EXPECT_TRUE(isOpen());
               EXPECT_TRUE(view().property("visible").toBool());
               EXPECT_EQ(stateName(), "updatable");
             }},
            {"the end", [this] { return statusLine() == "Completed."; },
             [this] {
               EXPECT_EQ(stateName(), "isNotHaveToUpdate");
               EXPECT_EQ(visibleParts(), QStringList{"okButton"});
               EXPECT_TRUE(part("okButton")->hasActiveFocus());
               EXPECT_FALSE(view().property("modifierPressed").toBool());
               EXPECT_FALSE(view().property("errorStatus").toBool());
               // The arrow is gone: the row was read anew from the updated mixer.
               EXPECT_EQ(row("mainRow"), "V1.50.7");
               // The key that had no effect during the update must close the view now that it is
               // over.
               pressEscape();
             }},
            {"closed by Escape", [this] { return !isOpen(); }, {}}});
  // The implementation's own "Update is completed" comes between the last
  // area and the reboot.
  const QList<Shown> expected{{"Starting...", true},   {"Executing...", false},
                              {"Executing...", false}, {"Executing...", false},
                              {"Executing...", false}, {"Update is completed", false},
                              {"Rebooting...", true},  {"Completed.", false}};
  // Compares the first eight entries only, so later messages do not matter, while a shorter list
  // fails.
  EXPECT_EQ(shown.mid(0, expected.size()), expected);
  // Asks the mixer itself and not the view: its MAIN record must have moved from V1.50.6 to
  // V1.50.7.
  EXPECT_EQ(mixer().firmwareVersion(),
            versionRecords({{"BOOT", "V1.00"}, {"MAIN", "V1.50.7"}, {"DICE", "V1.12"}}));
}

TEST_F(FirmwareUpdateView, FailedUpdateOffersTheUpdateAgain) {
  prepareMixer = [](sim::SimulatedMixer& mixer) {
    // Set here and not through mixerReporting, since this mixer needs a planted fault as well as
    // its versions.
    mixer.setFirmwareVersion(versionRecords(kOlderMain));
    // The fault sits on the answer to a data packet, so the check still succeeds and the failure
    // comes only after START.
    mixer.setUpdateFaults({{{sim::UpdateAnswer::DataPacket, sim::UpdateFaultKind::Fail, 3}}});
  };
  runSteps({{"the window", [] { return true; }, [this] { open(); }},
            {"the offer", [this] { return stateName() == "updatable"; },
             [this] { click("startButton"); }},
            {"the failure", [this] { return statusLine() == kFailed; },
             [this] {
               // Back to the state of the offer, with both buttons enabled, so the user can try
               // again or leave.
               EXPECT_EQ(stateName(), "updatable");
               EXPECT_TRUE(part("startButton")->isEnabled());
               EXPECT_TRUE(part("cancelButton")->isEnabled());
               EXPECT_FALSE(part("progressBar")->property("indeterminate").toBool());
               EXPECT_TRUE(view().property("errorStatus").toBool());
               click("cancelButton");
             }},
            {"closed by CANCEL", [this] { return !isOpen(); }, {}}});
}

// Without a mixer there is no update file: the error is known as the view
// opens, and again when it opens once more.
TEST_F(FirmwareUpdateView, ReopeningAfterAnErrorGoesStraightToOk) {
  model.clear();
  // Both openings wait for isChecked and not just for isOpen, since a state read before the check
  // starts could be one left from earlier.
  runSteps({{"the window", [] { return true; }, [this] { open(); }},
            {"the error", [this] { return isChecked(); },
             [this] {
               EXPECT_EQ(stateName(), "isNotHaveToUpdate");
               EXPECT_EQ(statusLine(), "Update data is corrupted.");
               click("okButton");
             }},
            {"closed", [this] { return !isOpen(); }, [this] { open(); }},
            {"opened again", [this] { return isChecked(); },
             [this] {
               // The same view object is used again, so this shows that closing it left nothing
               // that hinders a second check.
               EXPECT_EQ(stateName(), "isNotHaveToUpdate");
               EXPECT_TRUE(view().property("errorStatus").toBool());
               EXPECT_EQ(visibleParts(), QStringList{"okButton"});
               EXPECT_TRUE(part("okButton")->hasActiveFocus());
             }}},
           60'000);
}

// The shell reads the built-in file's versions through the view: that map
// has no device texts, so the rows keep what the last check showed.
TEST_F(FirmwareUpdateView, VersionMapWithoutDeviceTextsLeavesTheRows) {
  prepareMixer = mixerReporting(kOlderMain);
  runSteps({{"the window", [] { return true; }, [this] { open(); }},
            {"the offer", [this] { return stateName() == "updatable"; }, [this] { close(); }},
            {"closed", [this] { return !isOpen(); },
             [this] {
               // Changes the device only after a full check, so the rows hold device texts that a
               // wrong update could wipe.
               view().setProperty("deviceID", "QK Temp");
               QVariant versions;
               // A function written in QML returns its result as a QVariant, so the return
               // argument must have that type.
               QMetaObject::invokeMethod(&view(), "updateVersion",
                                         Q_RETURN_ARG(QVariant, versions));
               // The map lacks the device's texts but has the file's own, so the rows below must
               // not be filled from it.
               EXPECT_FALSE(versions.toMap().contains("bootVerStr"));
               EXPECT_EQ(versions.toMap().value("udfMainVerStr"), "V1.50.7");
               EXPECT_EQ(row("bootRow"), "V1.00");
               EXPECT_EQ(row("mainRow"), "V1.50.6   =>   V1.50.7");
               EXPECT_EQ(row("diceRow"), "V1.12");
             }}},
           60'000);
}

}  // namespace
