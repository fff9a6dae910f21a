/*
 * Lets interface tests work a simulated mixer, the simulated computer's files and settings, and
 * real keys and pixels of an X server. The rig forwards mixer calls to its Fixture, which owns the
 * plugged mixer and sets up the bridge test environment by hand. A test plugs a model in and then
 * waits until it is ready, which starts a bridge if none exists; after unplugging, the bytes the
 * mixer received can still be read. Calls that need a mixer or a window answer with false, an
 * empty value or -1 when there is none. Key presses and pixel reads share one connection to the
 * server, made at first use.
 */
#include "QKTestRig.h"

#include <CoreFoundation/CoreFoundation.h>
#include <GmMBDFPreset.h>
#include <ParameterModelBridge.h>
#include <PlatformCF/CFText.h>
#include <PlatformClock/PlatformClock.h>
#include <PlatformQtTesting/XServerProbe.h>
#include <PlatformRoot/SimulatedRoot.h>
#include <PresetNameID.h>
#include <VelmorDeviceIds.h>

#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <optional>
#include <vector>

#include "BridgeRig.h"
#include "TextsThatDoNotFit.h"
#include "WithoutFileRights.h"

namespace {

constexpr uint64_t kMs = apptest::kMs;

// The result is null for an item that is not in a window yet and for an object that is neither
// item nor window, so callers have to test it.
QQuickWindow* windowOf(QObject* itemOrWindow) {
  if (auto* item = qobject_cast<QQuickItem*>(itemOrWindow)) return item->window();
  return qobject_cast<QQuickWindow*>(itemOrWindow);
}

// Counts the repeated presses and the final release of keys a window gets.
class KeyRepeatCounter : public QObject {
 public:
  int repeats = 0;
  bool released = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
      const auto* key = static_cast<QKeyEvent*>(event);
      // Holding a key sends one ordinary press and then repeated ones, and only the latter are
      // counted. Repeats can bring releases that are flagged as repeated too; these must not pass
      // for the real release.
      if (key->isAutoRepeat() && event->type() == QEvent::KeyPress) ++repeats;
      if (!key->isAutoRepeat() && event->type() == QEvent::KeyRelease) released = true;
    }
    // The event is passed on, so the window still reacts to the keys while they are counted.
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

// The bridge rig's fixture driven by hand rather than by GoogleTest.
class QKTestRig::Fixture : public apptest::BridgeTest {
 public:
  Fixture() {
    SetUp();
    // Quick Test waits in real time; the device layer and the mixers wait
    // on the platform clock, so they run on real time too.
    platform::clock::useRealClock();
  }
  // The tear-down runs in this destructor's body, while the plugged mixer and the other members
  // still exist.
  ~Fixture() override { TearDown(); }

  // GoogleTest leaves this method pure virtual, so it has to be defined before a fixture object
  // can be created at all.
  void TestBody() override {}

  // One mixer can be plugged in at a time; a second call is refused until unplug has emptied
  // plugged_.
  bool plug(const std::string& model, uint8_t edition) {
    if (plugged_) return false;
    plugged_ = plugMixer(model);
    plugged_->mixer->setModelId(edition);
    return true;
  }

  // A bridge that already exists is used as it is. Only without one does the fixture start its
  // own, so there are not two side by side.
  ParameterModelBridge* activeBridge() {
    ParameterModelBridge* active = ParameterModelBridge::instance();
    if (active != nullptr) return active;
    startBridge();
    return bridge.get();
  }

  // Waiting for a bound bridge may start one, but waiting for an unbound one does not. With no
  // bridge at all nothing is bound, so that second wait succeeds at once.
  bool waitFor(bool bound, int timeoutMs) {
    ParameterModelBridge* active = bound ? activeBridge() : ParameterModelBridge::instance();
    if (active == nullptr) return !bound;
    // Events run during the wait and may destroy the bridge. The guarded pointer then becomes
    // null, the condition stays false for either goal, and the wait ends at its timeout.
    QPointer<ParameterModelBridge> watched(active);
    return apptest::runUntil(
        [&] { return watched != nullptr && watched->instanceValid() == bound; },
        uint64_t(timeoutMs) * kMs);
  }

  bool unplug() {
    if (!plugged_) return false;
    BulkTest::unplug(bulktest::kLocation);
    // The bytes are taken after the unplugging, so the last ones are included, and before the
    // reset, which destroys the object that holds them.
    received_ = plugged_->side->joined();
    plugged_.reset();
    return true;
  }

  sim::SimulatedMixer* mixer() { return plugged_ ? plugged_->mixer.get() : nullptr; }

  bulktest::Bytes received() { return plugged_ ? plugged_->side->joined() : received_; }

 private:
  std::optional<devicetest::PluggedMixer> plugged_;
  bulktest::Bytes received_;  // of the mixer last unplugged
};

// The fixture is built before this body runs, so the simulated home can be asked for below.
QKTestRig::QKTestRig(QDir screenshots, QObject* parent)
    : QObject(parent), fixture_(std::make_unique<Fixture>()), screenshots_(std::move(screenshots)) {
  // The settings store below the simulated home, never the real one.
  QCoreApplication::setOrganizationName(QStringLiteral("Velmor"));
  QCoreApplication::setOrganizationDomain(QStringLiteral("velmor.com"));
  const QString preferences =
      QString::fromStdString(platform::hostPath("~/Library")) + "/Preferences";
  // Qt applies these paths only to settings objects created later, so this has to happen before
  // anything opens its settings.
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, preferences);
  // Web links that are opened through Qt reach this object's openUrl instead of starting a
  // browser.
  for (const QString& scheme : {QStringLiteral("http"), QStringLiteral("https")})
    QDesktopServices::setUrlHandler(scheme, this, "openUrl");
}

QKTestRig::~QKTestRig() {
  // The handlers hold for the whole process, so they are taken back together with the rig that
  // receives the links.
  for (const QString& scheme : {QStringLiteral("http"), QStringLiteral("https")})
    QDesktopServices::unsetUrlHandler(scheme);
}

// The collaboration model is an ordinary QK10 with edition 1 in place of 0. An unknown name plugs
// nothing in.
bool QKTestRig::plug(const QString& model) {
  if (model == "QK10") return fixture_->plug("QK10", 0);
  if (model == "QK20") return fixture_->plug("QK20", 0);
  if (model == "QK10 collaboration") return fixture_->plug("QK10", 1);
  return false;
}

bool QKTestRig::waitUntilReady(int timeoutMs) {
  return fixture_->waitFor(true, timeoutMs);
}

// Without a plugged mixer the wait is skipped and the answer is false.
bool QKTestRig::unplug(int timeoutMs) {
  return fixture_->unplug() && fixture_->waitFor(false, timeoutMs);
}

// An invalid value means that there is no mixer or that it has no such parameter, which keeps both
// apart from a parameter whose value is 0.
QVariant QKTestRig::parameter(int id, int channel, int index) {
  sim::SimulatedMixer* mixer = fixture_->mixer();
  if (mixer == nullptr) return {};
  const std::optional<int32_t> value =
      mixer->parameter(uint16_t(id), uint16_t(channel), uint16_t(index));
  return value ? QVariant(*value) : QVariant();
}

bool QKTestRig::turnKnob(int id, int channel, int value) {
  sim::SimulatedMixer* mixer = fixture_->mixer();
  return mixer != nullptr && mixer->turnKnob(uint16_t(id), uint16_t(channel), value);
}

// Each number is cut to 16 bits, unsigned for the levels and signed for the decibel values.
bool QKTestRig::setMeterValues(const QVariantList& levels, const QVariantList& db) {
  sim::SimulatedMixer* mixer = fixture_->mixer();
  if (mixer == nullptr) return false;
  std::vector<uint16_t> levelValues;
  for (const QVariant& level : levels) levelValues.push_back(uint16_t(level.toUInt()));
  std::vector<int16_t> dbValues;
  for (const QVariant& value : db) dbValues.push_back(int16_t(value.toInt()));
  mixer->setMeterValues(std::move(levelValues), std::move(dbValues));
  return true;
}

// The parameter number is not fixed here: the bridge's model information leads from the area's key
// to an index and from there to the id. So this needs a bridge with model information as well as a
// mixer.
QVariantMap QKTestRig::presetName(int area, int channel) {
  sim::SimulatedMixer* mixer = fixture_->mixer();
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  IModelInfo* info = bridge != nullptr ? bridge->info() : nullptr;
  const QByteArray key = PresetNameID::infoKey(PresetNameID::ID(area)).toUtf8();
  uint16_t index = 0, id = 0, count = 0;
  if (mixer == nullptr || info == nullptr || key.isEmpty() ||
      !info->GetPrmIndex(&index, key.constData()) || !info->GetPrmData(&id, &count, index))
    return {};
  const std::optional<int32_t> attribute = mixer->parameter(id, uint16_t(channel), 0);
  QByteArray name;
  // Element 0 holds the attribute and the name follows with one byte per element, up to a zero or
  // element 127. "Night" takes the elements 1 to 5 and ends at the zero in 6. The bytes are
  // decoded only once all are collected, since one UTF-8 character may span several of them.
  for (uint16_t element = 1; element < 128; ++element) {
    const std::optional<int32_t> byte = mixer->parameter(id, uint16_t(channel), element);
    if (!byte || *byte == 0) break;
    name.append(char(*byte));
  }
  return {{"attribute", attribute.value_or(0)}, {"name", QString::fromUtf8(name)}};
}

QVariantList QKTestRig::received() {
  QVariantList list;
  for (const sim::mixer::HostRequest& request : apptest::requestsIn(fixture_->received())) {
    list.append(QVariantMap{{"kind", int(request.kind)},
                            {"id", request.id},
                            {"channel", request.channel},
                            {"value", request.value},
                            {"number", request.number}});
  }
  return list;
}

bool QKTestRig::setHdmiInfo(const QVariantList& codes, bool report) {
  sim::SimulatedMixer* mixer = fixture_->mixer();
  if (mixer == nullptr) return false;
  std::vector<uint8_t> bytes;
  for (const QVariant& code : codes) bytes.push_back(uint8_t(code.toUInt()));
  return mixer->setHdmiInfo(std::move(bytes), report);
}

QUrl QKTestRig::scratchFolder(const QString& name, bool readOnly) {
  QDir folder(QString::fromStdString(platform::hostPath("~/Documents")) + "/" + name);
  // Removing a folder that does not exist counts as success, so the first use of a name works like
  // a later one, and the folder always starts out empty.
  if (!folder.removeRecursively() || !folder.mkpath(".")) return {};
  // Without the write right the folder can still be entered and listed, but no file can be created
  // in it.
  if (readOnly) QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner);
  return QUrl::fromLocalFile(folder.path());
}

bool QKTestRig::cutFile(const QUrl& from, const QUrl& to, int size) {
  QFile source(from.toLocalFile());
  if (size < 0 || !source.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = source.read(size);
  QFile target(to.toLocalFile());
  // A source shorter than the wanted size is noticed before the target is opened, so an existing
  // target is not emptied in that case.
  return bytes.size() == size && target.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         target.write(bytes) == size;
}

bool QKTestRig::installFactoryPresets() {
  return apptest::installFactoryPresets();
}

// Hexadecimal text carries any byte through a string unharmed, for example a zero byte as "00". An
// empty file and one that cannot be opened both give an empty string.
QString QKTestRig::fileContent(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().toHex()) : QString();
}

bool QKTestRig::halvePresetData(const QString& path) {
  QByteArray data;
  if (!GmMBDFPreset::presetData(path, data)) return false;
  // The division rounds down, so 5 bytes of data leave 2.
  QByteArray half = data.left(data.size() / 2);
  return GmMBDFPreset::savePreset(path, half);
}

void QKTestRig::clearSettings() {
  // Without arguments this opens the store named by the organization and path set in the
  // constructor.
  QSettings settings;
  settings.clear();
  settings.sync();
}

void QKTestRig::dropFileRights(bool dropped) {
  // The old guard is released before a new one is made. Assignment alone would create the second
  // while the first was still in force.
  withoutFileRights_.reset();
  if (dropped) withoutFileRights_ = std::make_unique<apptest::WithoutFileRights>();
}

QString QKTestRig::saveScreenshot(QObject* itemOrWindow, const QString& name) {
  QQuickWindow* window = windowOf(itemOrWindow);
  if (window == nullptr) return {};
  const QImage shot = window->grabWindow();
  const QString path = screenshots_.filePath(name + ".png");
  return !shot.isNull() && shot.save(path) ? path : QString();
}

QStringList QKTestRig::textsThatDoNotFit(QObject* item) {
  // The leading colons reach the free function; without them the name would mean this method
  // itself and it could not be called with an item pointer of another kind in mind.
  return ::textsThatDoNotFit(qobject_cast<QQuickItem*>(item));
}

QColor QKTestRig::serverPixel(QObject* itemOrWindow, qreal x, qreal y) {
  QQuickWindow* window = windowOf(itemOrWindow);
  if (window == nullptr) return {};
  QPointF point(x, y);
  // For an item, x and y count from its own corner and have to be moved to window coordinates; for
  // a window they already are.
  if (auto* item = qobject_cast<QQuickItem*>(itemOrWindow)) point = item->mapToScene(point);
  // These pixels come from the server, so they show what is on the window there, while
  // saveScreenshot lets Qt render the picture.
  const QImage pixels = server().windowPixels(uint32_t(window->winId()));
  const QPoint at = point.toPoint();
  return pixels.valid(at) ? pixels.pixelColor(at) : QColor();
}

// The answer -1 means that the window is missing or did not become active within 5 seconds, as
// opposed to 0 for a key that did not repeat.
int QKTestRig::holdKey(QObject* itemOrWindow, int keysym, int ms) {
  QQuickWindow* window = windowOf(itemOrWindow);
  if (window == nullptr) return -1;
  window->requestActivate();
  if (!apptest::runUntil([&] { return window->isActive(); }, 5000 * kMs)) return -1;
  KeyRepeatCounter counter;
  window->installEventFilter(&counter);
  server().pressKey(uint32_t(keysym));
  apptest::runFor(uint64_t(ms) * kMs);
  server().releaseKey(uint32_t(keysym));
  apptest::runUntil([&] { return counter.released; }, 5000 * kMs);
  // The counter lives on the stack, so it must be detached from the window before this method
  // returns.
  window->removeEventFilter(&counter);
  return counter.repeats;
}

bool QKTestRig::pressChord(QObject* itemOrWindow, const QVariantList& keysyms) {
  QQuickWindow* window = windowOf(itemOrWindow);
  if (window == nullptr) return false;
  window->requestActivate();
  if (!apptest::runUntil([&] { return window->isActive(); }, 5000 * kMs)) return false;
  KeyRepeatCounter counter;
  window->installEventFilter(&counter);
  for (const QVariant& keysym : keysyms) server().pressKey(keysym.toUInt());
  // The keys are released in reverse order: Control, Shift and S go up as S, Shift and Control, so
  // the modifiers are held until the last key is up.
  for (auto keysym = keysyms.crbegin(); keysym != keysyms.crend(); ++keysym)
    server().releaseKey(keysym->toUInt());
  // The keys have reached the window once it has seen their releases.
  apptest::runUntil([&] { return counter.released; }, 5000 * kMs);
  window->removeEventFilter(&counter);
  return true;
}

bool QKTestRig::setDriverVersion(const QString& version) {
  static const CFStringRef domain = CFSTR(VELMOR_DRIVER_PREFERENCES_DOMAIN);
  const platform::cf::CFOwned<CFStringRef> text =
      version.isEmpty() ? platform::cf::CFOwned<CFStringRef>()
                        : platform::cf::makeString(version.toStdString());
  // An empty version gives a null value, which removes the entry from the preferences instead of
  // storing an empty text. User and host have to be the same in both calls, or the change would
  // not be the one written out.
  CFPreferencesSetValue(CFSTR("version"), text.get(), domain, kCFPreferencesAnyUser,
                        kCFPreferencesAnyHost);
  return CFPreferencesSynchronize(domain, kCFPreferencesAnyUser, kCFPreferencesAnyHost);
}

platform::qt::testing::XServerProbe& QKTestRig::server() {
  // The connection is made on first use, so tests without key presses or pixel reads do not need
  // an X server for it.
  if (server_ == nullptr) server_ = std::make_unique<platform::qt::testing::XServerProbe>();
  return *server_;
}
