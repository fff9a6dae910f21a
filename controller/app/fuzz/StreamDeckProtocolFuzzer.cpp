// Arbitrary plug-in messages through the Stream Deck protocol's parser and
// dispatcher on a connection without a device (the tests' fake): the first
// byte picks the model and which switches start on, the rest are messages,
// one a line, each handled in turn. Nothing may throw, every message sent
// must be JSON, and every write must stay inside its binding's range.

#include <sanitizer/lsan_interface.h>

#include <QCoreApplication>
#include <QHashFunctions>
#include <QJSEngine>
#include <QJSValue>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const char* const kDriver = R"((function (Protocol, Fake) {
  const switches = ["gateOnf", "gameFxA", "gameFxB", "gameFxC", "voiceChanger1", "monitorSelect",
                    "micMute", "effectButtonFunc2"]
  return function (seed, text) {
    const values = {}
    switches.forEach((name, bit) => { if (seed & (1 << bit)) values[name] = 1 })
    const c = Fake.connection(seed % 3, values, {
      gameFxCurrentPreset: "Arena", gameFxEffect1Preset: "Arena",
      micSettingsPresetList: [{ key: "Flat" }], gameVenderPresetList: [{ key: "Arena" }]
    })
    const paths = []
    for (const line of text.split("\n")) {
      const message = Protocol.parse(line)
      if (message === null) {
        paths.push("dropped")
        continue
      }
      const [sent, written] = [c.sent.length, c.writes.length]
      if (message.event === "registerPlugin")
        Protocol.refresh(c)
      else
        Protocol.dispatch(c, message)
      paths.push([message.event, message.action, c.sent.length - sent, c.writes.length - written,
                  c.sentGameFxSelection].join("/"))
    }
    for (const sent of c.sent)
      JSON.parse(sent)
    for (const [name, value] of c.writes) {
      const bound = c.bound[name]
      if (!Number.isInteger(value) || value < bound.low || value > bound.high)
        throw new Error("out of range: " + name + " = " + value)
    }
    return paths
  }
}))";

// The paths the messages took through the JavaScript, which the compiler's
// coverage does not see, told to the fuzzer as coverage of its own.
__attribute__((used, section("__libfuzzer_extra_counters"))) uint8_t g_paths[4096];

[[noreturn]] void fail(const QJSValue& error) {
  std::fprintf(stderr, "%s\n", error.toString().toUtf8().constData());
  std::abort();
}

QJSValue checked(const QJSValue& value) {
  if (value.isError()) fail(value);
  return value;
}

struct Harness {
  Harness() : application(argc, argv) {
    const QJSValue protocol =
        checked(engine.importModule(QStringLiteral(":/StreamDeckProtocol.mjs")));
    const QJSValue fake =
        checked(engine.importModule(QStringLiteral(":/StreamDeckFakeConnection.mjs")));
    run = checked(checked(engine.evaluate(QString::fromUtf8(kDriver))).call({protocol, fake}));
  }

  int argc = 1;
  char name[24] = "app_streamdeck_fuzzer";
  char* argv[2] = {name, nullptr};
  QCoreApplication application;
  QJSEngine engine;
  QJSValue run;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  __lsan_disable();
  static Harness harness;
  __lsan_enable();
  if (size == 0) return 0;
  // What the engine allocates or keeps is reachable only through its own
  // heap, which the leak checker cannot look through.
  __lsan_disable();
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  const QJSValue paths = checked(harness.run.call({QJSValue(int(data[0])), QJSValue(text)}));
  const int count = paths.property(QStringLiteral("length")).toInt();
  for (int k = 0; k < count; ++k) {
    uint8_t& counter = g_paths[qHash(paths.property(quint32(k)).toString()) % sizeof(g_paths)];
    if (counter < 255) ++counter;
  }
  __lsan_enable();
  return 0;
}
