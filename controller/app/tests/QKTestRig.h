#pragma once
// The QML tests' device rig (singleton QKTestRig of "qktest" 1.0): the
// bridge rig's simulated computer and mixers on the real clock, as QML tests
// wait in real time. A test plugs a mixer, waits until the bridge has bound
// it, reads and turns the mixer's own parameters, sets what its meters send,
// unplugs it, and reads what the mixer received; and saves screenshots.

#include <QColor>
#include <QDir>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <memory>

#include "mixer/HostRequest.h"

namespace platform::qt::testing {
class XServerProbe;
}
namespace apptest {
class WithoutFileRights;
}

class QKTestRig : public QObject {
  Q_OBJECT

 public:
  // What the mixer understood of a message, as received() reports it.
  enum Request {
    SetParameter = int(sim::mixer::HostRequestKind::SetParameter),
    GetParameter = int(sim::mixer::HostRequestKind::GetParameter),
    GetParameterWithId = int(sim::mixer::HostRequestKind::GetParameterWithId),
    SaveConfig = int(sim::mixer::HostRequestKind::SaveConfig),
    DiscardConfig = int(sim::mixer::HostRequestKind::DiscardConfig),
    FactoryReset = int(sim::mixer::HostRequestKind::FactoryReset),
    CheckDirty = int(sim::mixer::HostRequestKind::CheckDirty),
    MeterStart = int(sim::mixer::HostRequestKind::MeterStart),
    MeterStop = int(sim::mixer::HostRequestKind::MeterStop),
    GetHdmiInfo = int(sim::mixer::HostRequestKind::GetHdmiInfo),
    GetVersion = int(sim::mixer::HostRequestKind::GetVersion),
    SendVersion = int(sim::mixer::HostRequestKind::SendVersion),
    GetPortStatus = int(sim::mixer::HostRequestKind::GetPortStatus),
    ActiveSense = int(sim::mixer::HostRequestKind::ActiveSense),
    ModelIdRequest = int(sim::mixer::HostRequestKind::ModelIdRequest),
    MonitorMatrixMode = int(sim::mixer::HostRequestKind::MonitorMatrixMode),
    FxAssign = int(sim::mixer::HostRequestKind::FxAssign),
    FxReset = int(sim::mixer::HostRequestKind::FxReset),
    DumpRequest = int(sim::mixer::HostRequestKind::DumpRequest),
    BulkDump = int(sim::mixer::HostRequestKind::BulkDump),
  };
  Q_ENUM(Request)

  // The screenshots go to the folder.
  explicit QKTestRig(QDir screenshots, QObject* parent = nullptr);
  ~QKTestRig() override;

  // Plugs a mixer: "QK10", "QK20" or "QK10 collaboration" (a QK10 whose
  // model-id answer is the collaboration edition). One at a time; false for
  // another name or while one is plugged.
  Q_INVOKABLE bool plug(const QString& model);
  // Until the bridge QML made (or, when there is none, one of the rig's
  // own) has bound the mixer and it reported its firmware version.
  Q_INVOKABLE bool waitUntilReady(int timeoutMs = 20000);
  // Unplugs the mixer and waits until the bridge has let it go.
  Q_INVOKABLE bool unplug(int timeoutMs = 20000);

  // The mixer's own value at its address; undefined without a mixer or
  // for an address it does not have.
  Q_INVOKABLE QVariant parameter(int id, int channel, int index = 0);
  // A knob turned on the mixer; false for an address it does not have.
  Q_INVOKABLE bool turnKnob(int id, int channel, int value);
  // What the mixer's next meter messages carry.
  Q_INVOKABLE bool setMeterValues(const QVariantList& levels, const QVariantList& db);
  // The preset name the mixer itself holds for an area (a PresetNameID)
  // and channel, as it took it from the computer: a map of "attribute" and
  // "name"; empty without a mixer or a bound bridge.
  Q_INVOKABLE QVariantMap presetName(int area, int channel);
  // Every message the mixer understood since it was plugged: maps of
  // kind (Request), id, channel, value and number.
  Q_INVOKABLE QVariantList received();
  // The mixer's HDMI input codes (ten, each below 0x80); with report it also
  // sends them at once, as on a change of the signal. False without a mixer
  // or for another list.
  Q_INVOKABLE bool setHdmiInfo(const QVariantList& codes, bool report);
  // The last web address the application asked the system browser to open
  // (caught instead of opening it); empty before any.
  Q_INVOKABLE QUrl lastOpenedUrl() const { return lastOpenedUrl_; }
  // A new empty folder of the name below the simulated home; with readOnly
  // its permissions refuse new files (which root passes unless rights are
  // dropped, below).
  Q_INVOKABLE QUrl scratchFolder(const QString& name, bool readOnly = false);
  // With dropped, the GUI thread checks file permissions as an unprivileged
  // user does, also when the tests run as root; false gives them back.
  Q_INVOKABLE void dropFileRights(bool dropped);
  // A damaged copy of a file: its first size bytes; false when the file is
  // shorter or either file cannot be opened.
  Q_INVOKABLE bool cutFile(const QUrl& from, const QUrl& to, int size);
  // Copies the factory presets the build wrote into the vendor root below
  // the simulated root, as the product's installer does; false when a
  // folder could not be made.
  Q_INVOKABLE bool installFactoryPresets();
  // The file's bytes in hexadecimal, for a check that it was left alone.
  Q_INVOKABLE QString fileContent(const QString& path);
  // The preset file keeps only the first half of its device bytes, which
  // the mixer's model refuses.
  Q_INVOKABLE bool halvePresetData(const QString& path);
  // Forgets what earlier tests stored in the settings store, so that a test
  // file run after others in one process starts as a first start does.
  Q_INVOKABLE void clearSettings();

  // The key of the X keysym held down on the X server for the time, with
  // the item's (or window's) window holding the keyboard, as a user holds
  // it; the number of repeats of it the window received, -1 when the window
  // could not take the keyboard.
  Q_INVOKABLE int holdKey(QObject* itemOrWindow, int keysym, int ms);

  // The window of the item (or the window itself) grabbed as the scene
  // graph draws it, saved as <name>.png; the file's path, empty on failure.
  Q_INVOKABLE QString saveScreenshot(QObject* itemOrWindow, const QString& name);
  // The visible texts below the item that are elided or wrapped inside a
  // word though they have room (TextsThatDoNotFit.h), a line each.
  Q_INVOKABLE QStringList textsThatDoNotFit(QObject* item);
  // What the X server shows at the point of the item (or window); invalid
  // when it shows nothing there.
  Q_INVOKABLE QColor serverPixel(QObject* itemOrWindow, qreal x, qreal y);

  // The X keysyms pressed on the X server in order and released in the
  // reverse order (a shortcut such as Control, Shift and "]"), with the
  // item's (or window's) window holding the keyboard; false when it could
  // not take the keyboard.
  Q_INVOKABLE bool pressChord(QObject* itemOrWindow, const QVariantList& keysyms);

  // The USB driver's version as its installation writes it into the
  // system-wide preferences; an empty text removes it. False when the
  // preferences could not be written.
  Q_INVOKABLE bool setDriverVersion(const QString& version);

 private slots:
  void openUrl(const QUrl& url) { lastOpenedUrl_ = url; }

 private:
  class Fixture;
  platform::qt::testing::XServerProbe& server();

  std::unique_ptr<Fixture> fixture_;
  QDir screenshots_;
  QUrl lastOpenedUrl_;
  std::unique_ptr<apptest::WithoutFileRights> withoutFileRights_;
  std::unique_ptr<platform::qt::testing::XServerProbe> server_;
};
