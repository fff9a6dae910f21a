/*
 * Runs methods of a test object through QuickConcurrent and records what the callback receives.
 * The fixture makes a Target and a Recorder known to one script engine, and its callback writes
 * the type and value of a result as text. A test calls run, then settle to finish the pool's work
 * and deliver the result, and then reads the recorder; refusals are recorded before run returns.
 * The moc output is included at the end because the Q_OBJECT classes are defined in this source
 * file.
 */
#include <gtest/gtest.h>

#include <QJSEngine>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <future>
#include <memory>

#include "QuickConcurrent.h"
#include "WithCoreApplication.h"

namespace {

using QuickToolkit::QuickConcurrent;

// The methods QuickConcurrent runs, one per result type and case.
class Target : public QObject {
  Q_OBJECT

 public:
  // child_ is a member that also has a parent. It is destroyed before the QObject base and leaves
  // the parent's child list then, so it is not deleted twice. Later tests count it as the one
  // expected child.
  Target() {
    child_.setObjectName("child");
    child_.setParent(this);
  }

  Q_INVOKABLE QList<qreal> reals() { return called(QList<qreal>{1.5, 2.5}); }
  Q_INVOKABLE QVector<qreal> realVector() { return called(QVector<qreal>{3.5}); }
  Q_INVOKABLE uint unsignedValue() { return called(7u); }
  Q_INVOKABLE int integer(int value) { return called(value * 2); }
  Q_INVOKABLE bool flag(bool value) { return called(!value); }
  Q_INVOKABLE ushort shortValue() { return called(ushort(9)); }
  Q_INVOKABLE QString text(const QString& value) { return called(value + "!"); }
  // 2 to the power 40 is 1099511627776: too big for 32 bits, so a result cut to int would show,
  // yet exact as a JavaScript number.
  Q_INVOKABLE qlonglong longValue() { return called(qlonglong(1) << 40); }
  Q_INVOKABLE QObject* object() { return called(static_cast<QObject*>(&child_)); }
  Q_INVOKABLE QList<QObject*> objects() { return called(QList<QObject*>{&child_, &child_}); }
  Q_INVOKABLE int sum(int a, int b) { return called(a + b); }
  // One parameter more than QuickConcurrent passes on; six() has the largest number that still
  // works.
  Q_INVOKABLE int seven(int, int, int, int, int, int, int) { return called(1); }
  Q_INVOKABLE int six(int a, int b, int c, int d, int e, int f) {
    return called(a + b + c + d + e + f);
  }
  // Checks its own arguments, so a list or flag that arrives wrongly turns the result false.
  Q_INVOKABLE bool exportFiles(QStringList sources, QStringList targets, bool overwrite) {
    return called(sources.size() == 2 && targets == QStringList{"t"} && overwrite);
  }
  Q_INVOKABLE void nothing() { called(0); }
  Q_INVOKABLE QVariant variant() { return called(QVariant(1)); }
  // 1 means the thread this object lives in, 2 another one.
  Q_INVOKABLE int onWhichThread() { return called(QThread::currentThread() == thread() ? 1 : 2); }

  // Atomic, because pool threads count while the test's thread reads.
  std::atomic<int> calls{0};
  // Shared by the instances, so it can still be read after a Target is destroyed.
  static inline std::atomic<int> allCalls{0};

 private:
  // The invokable methods return through here, so an unchanged count proves that none of them ran.
  template <class T>
  T called(T value) {
    ++calls;
    ++allCalls;
    return value;
  }

  QObject child_;
};

// Records callback(error, result) as texts.
class Recorder : public QObject {
  Q_OBJECT

 public:
  Q_INVOKABLE void record(const QString& error, const QString& result) {
    errors.append(error);
    results.append(result);
    threads.append(QThread::currentThread());
  }
  QStringList errors;
  QStringList results;
  QList<QThread*> threads;
};

class QuickConcurrentTest : public WithCoreApplication {
 protected:
  QuickConcurrentTest() {
    // Made known to the engine as QML would, and kept by the test.
    QJSEngine::setObjectOwnership(&target, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(&recorder, QJSEngine::CppOwnership);
    // Wrapping also ties the object to this engine; run refuses an object that was never wrapped.
    engine.globalObject().setProperty("target", engine.newQObject(&target));
    engine.globalObject().setProperty("recorder", engine.newQObject(&recorder));
    // An int 42 is recorded as "number 42", a list as a JSON array of such texts, and an object by
    // its objectName. Looking at arguments.length tells a callback given just an error, recorded
    // as "none", from one given an undefined result.
    callback = engine.evaluate(
        "(function (error, result) {\n"
        "  function text(v) {\n"
        "    if (v !== null && typeof v === 'object' && v.length !== undefined)\n"
        "      return JSON.stringify(Array.prototype.map.call(v, text))\n"
        "    if (v !== null && typeof v === 'object') return 'object ' + v.objectName\n"
        "    return typeof v + ' ' + JSON.stringify(v)\n"
        "  }\n"
        "  recorder.record(error === null ? 'null' : String(error),\n"
        "                  arguments.length > 1 ? text(result) : 'none')\n"
        "})");
  }
  // Runs before the members are destroyed, so no pool thread can still be using target.
  ~QuickConcurrentTest() override { QThreadPool::globalInstance()->waitForDone(); }

  void run(const char* member, const QVariantList& args) {
    concurrent.run(&target, member, args, callback);
  }
  // Lets the pool finish and the results reach the callback. Waiting also
  // ends the pool's threads, so the next call starts on a new one: tests
  // start one call at a time, because a task handed to a busy thread passes
  // through Qt's own locks, which ThreadSanitizer does not see.
  void settle() {
    QThreadPool::globalInstance()->waitForDone();
    // No event loop runs in these tests, so results posted by pool threads must be delivered by
    // hand.
    for (int pass = 0; pass < 5; ++pass) QCoreApplication::sendPostedEvents();
  }

  // Declared first and so destroyed last: callback holds a value that belongs to this engine.
  QJSEngine engine;
  Target target;
  Recorder recorder;
  QJSValue callback;
  QuickConcurrent concurrent;
};

struct ResultCase {
  const char* member;
  QVariantList args;
  const char* result;
};

// Some rows check the passing of arguments too. sum gets a surplus 99 that is ignored, so 1 + 2
// gives 3, and the second list of exportFiles arrives as a QVariantList that must be converted.
// Signatures may be written with const references and spaces, as moc's normal form drops both.
TEST_F(QuickConcurrentTest, EachSupportedResultTypeReachesTheCallbackAsItsJavaScriptValue) {
  const ResultCase cases[] = {
      {"reals()", {}, "[\"number 1.5\",\"number 2.5\"]"},
      {"realVector()", {}, "[\"number 3.5\"]"},
      {"unsignedValue()", {}, "number 7"},
      {"integer(int)", {21}, "number 42"},
      {"flag(bool)", {false}, "boolean true"},
      {"shortValue()", {}, "number 9"},
      {"text(const QString&)", {"hi"}, "string \"hi!\""},
      {"text(QString)", {"as normalised"}, "string \"as normalised!\""},
      {"longValue()", {}, "number 1099511627776"},
      {"object()", {}, "object child"},
      {"objects()", {}, "[\"object child\",\"object child\"]"},
      {"sum(int,int)", {1, 2, 99}, "number 3"},
      {"six(int,int,int,int,int,int)", {1, 2, 3, 4, 5, 6}, "number 21"},
      {"exportFiles(const QStringList&, const QStringList&, bool)",
       {QStringList{"a", "b"}, QVariantList{"t"}, true},
       "boolean true"},
  };
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.member);
    // The counter is not reset between cases, so the difference is checked.
    const int before = target.calls;
    recorder.errors.clear();
    recorder.results.clear();
    run(c.member, c.args);
    // Holds even if the pool has already finished, since delivery needs the events that settle
    // sends.
    EXPECT_TRUE(recorder.results.isEmpty()) << "the result comes later";
    settle();
    EXPECT_EQ(target.calls - before, 1);
    EXPECT_EQ(recorder.errors, QStringList{"null"});
    EXPECT_EQ(recorder.results, QStringList{c.result});
  }
}

TEST_F(QuickConcurrentTest, TheMethodRunsOnAPoolThreadAndTheCallbackOnTheObjectsThread) {
  run("onWhichThread()", {});
  settle();
  // The method's own report that it ran away from its object's thread.
  EXPECT_EQ(recorder.results, QStringList{"number 2"});
  ASSERT_EQ(recorder.threads.size(), 1);
  EXPECT_EQ(recorder.threads[0], target.thread());
}

struct RefusedCase {
  const char* member;
  QVariantList args;
};

TEST_F(QuickConcurrentTest, ACallThatCannotBeRunGetsInvokeErrorBeforeRunReturns) {
  const RefusedCase cases[] = {
      {"nothing()", {}},         // void result
      {"variant()", {}},         // a result type not offered
      {"missing()", {}},         // no such method
      {"sum(int,int)", {1}},     // too few arguments
      {"integer(double)", {1}},  // another signature
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.member);
    recorder.errors.clear();
    recorder.results.clear();
    run(c.member, c.args);
    // Read without settle, because a refusal calls back on the calling thread at once.
    EXPECT_EQ(recorder.errors, QStringList{"Invoke Error"});
    EXPECT_EQ(recorder.results, QStringList{"none"}) << "the error is the only argument";
  }
  // Gives a wrongly queued call the chance to run before the counter is checked.
  settle();
  EXPECT_EQ(target.calls, 0);
  EXPECT_TRUE(target.findChildren<QObject*>().size() == 1) << "no watcher was left";
}

TEST_F(QuickConcurrentTest, AnObjectNoEngineKnowsIsRefused) {
  // Never wrapped by newQObject, so it has no engine. A null object is answered in the same way.
  Target stranger;
  concurrent.run(&stranger, "unsignedValue()", {}, callback);
  concurrent.run(nullptr, "unsignedValue()", {}, callback);
  EXPECT_EQ(recorder.errors, (QStringList{"Invoke Error", "Invoke Error"}));
  settle();
  EXPECT_EQ(stranger.calls, 0);
}

// Unlike a refused call, these find their method and report no error. The method is skipped, and
// the callback receives the default value of the result type, 0 for int.
TEST_F(QuickConcurrentTest, UnconvertibleArgumentsOrMoreThanSixParametersSkipTheCall) {
  const ResultCase cases[] = {
      {"integer(int)", {"not a number"}, "number 0"},
      {"seven(int,int,int,int,int,int,int)", {1, 2, 3, 4, 5, 6, 7}, "number 0"},
  };
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.member);
    recorder.errors.clear();
    recorder.results.clear();
    run(c.member, c.args);
    settle();
    EXPECT_EQ(recorder.errors, QStringList{"null"});
    EXPECT_EQ(recorder.results, QStringList{c.result});
  }
  EXPECT_EQ(target.calls, 0);
}

// The number 5 cannot be called, and the function throws. The method still runs in both cases,
// which makes two calls, and the watcher must go away regardless.
TEST_F(QuickConcurrentTest, ACallbackThatIsNoFunctionOrThrowsLeavesNoWatcher) {
  for (const QJSValue& unusable :
       {QJSValue(5), engine.evaluate("(function () { throw new Error('x') })")}) {
    concurrent.run(&target, "unsignedValue()", {}, unusable);
    settle();
  }
  EXPECT_EQ(target.calls, 2);
  // Outside an event loop, Qt carries out deleteLater requests only when this event type is asked
  // for by name, so this must come before the children are counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(target.findChildren<QObject*>().size(), 1) << "only the target's own child";
}

// The pool's one thread is kept busy, so the call waits in the queue while
// its target is destroyed; released, the thread takes the call next. (A
// pool without threads would start one for the call at once.)
TEST_F(QuickConcurrentTest, AnObjectDestroyedBeforeItsTurnIsNotCalled) {
  auto doomed = std::make_unique<Target>();
  QJSEngine::setObjectOwnership(doomed.get(), QJSEngine::CppOwnership);
  // Makes the object known to the engine. The wrapper is dropped at once, which does not delete
  // the object, because C++ owns it.
  engine.newQObject(doomed.get());
  const int callsBefore = Target::allCalls;
  QThreadPool* pool = QThreadPool::globalInstance();
  const int threads = pool->maxThreadCount();
  pool->setMaxThreadCount(1);
  // busy reports that the pool's thread is taken, and release lets it go on.
  std::promise<void> release;
  std::promise<void> busy;
  pool->start([&] {
    busy.set_value();
    release.get_future().wait();
  });
  // Without this wait the blocker might not have started yet, and the order of the two tasks would
  // not be certain.
  busy.get_future().wait();
  concurrent.run(doomed.get(), "unsignedValue()", {}, callback);
  // Must lie between run and release: the call is queued by then but cannot have started.
  doomed.reset();
  release.set_value();
  settle();
  // The pool is global, so its limit is put back for the tests that follow.
  pool->setMaxThreadCount(threads);
  EXPECT_EQ(Target::allCalls, callsBefore);
  EXPECT_TRUE(recorder.results.isEmpty()) << "the watcher went with the target";
}

}  // namespace

#include "QuickConcurrentTest.moc"
