// The export of presets into a chosen folder, run as the pages run it: on a
// pool thread through QuickConcurrent from JavaScript, with a scripted user
// on the GUI thread answering the overwrite questions and error reports.

#include <QuickConcurrent.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QJSEngine>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>

#include "MbdfBytes.h"
#include "PresetRig.h"

namespace apptest {
namespace {

// One answer of the user to an overwrite question.
struct Answer {
  // True has the batch replace the file already there; false leaves that file as it was.
  bool ok;
  // Carries the answer over to the rest of the batch: with {true, true} given at One, Two and
  // Three are replaced unasked, and with {false, true} nothing after One is exported.
  bool applyToAll;
};

// The user on the GUI thread: records what the batch asks and reports, and
// answers as scripted. An unscripted question is answered SKIP for all, or,
// when asked to, quits the application instead.
class ScriptedUser : public QObject {
  Q_OBJECT

 public:
  // The lambdas have this object as their context, so a signal raised on the pool thread is queued
  // and handled on the thread the user lives on. The batch meanwhile waits until wakeApp is
  // called.
  explicit ScriptedUser(GmPreset& store) : store_(store) {
    connect(&store, &GmPreset::existGameSignal, this, [this](QString n) { asked("game", n); });
    connect(&store, &GmPreset::existHpSignal, this, [this](QString n) { asked("hp", n); });
    connect(&store, &GmPreset::exportErrorGameSignal, this, [this] { reported("game"); });
    connect(&store, &GmPreset::exportErrorHpSignal, this, [this] { reported("hp"); });
  }

  // Called from the script's callback, which turns both values into strings first: no error and a
  // true result are recorded as "done null true". The count goes up before finished is emitted,
  // since runToEnd relies on it.
  Q_INVOKABLE void done(const QString& error, const QString& result) {
    events.append("done " + error + " " + result);
    ++callbacks;
    emit finished();
  }

  int callbacks = 0;
  // Used from the front, one answer per question. What a batch leaves over would answer the next
  // one, so tests that run several batches set it anew.
  std::deque<Answer> script;
  bool quitUnscripted = false;
  // Runs when a question arrives, before it is answered.
  std::function<void()> onQuestion;
  // Holds questions, errors and the final callback in the order they came. Tests compare the whole
  // list, so one question too many fails them as well.
  QStringList events;

 signals:
  void finished();

 private:
  // The order matters: the question is recorded, the hook runs while the batch still waits, and
  // the flags are set before wakeApp, so that the woken batch finds them.
  void asked(const char* kind, const QString& name) {
    events.append(QString("%1 asks %2").arg(kind, name));
    if (onQuestion) onQuestion();
    if (script.empty() && quitUnscripted) {
      // Returns without wakeApp, so no answer releases the batch; it has to notice the quit
      // itself.
      QCoreApplication::quit();
      return;
    }
    // The fallback lets a batch with an unexpected question still end; the recorded event then
    // fails the comparison instead of the test hanging.
    const Answer answer = script.empty() ? Answer{false, true} : script.front();
    if (!script.empty()) script.pop_front();
    if (answer.ok) store_.setOverWrite(true);
    // This passes on the "for all" choice and not the SKIP itself: {true, true} calls
    // setOverWrite(true) and then setSkip(true), while {false, false} calls just setSkip(false).
    store_.setSkip(answer.applyToAll);
    store_.wakeApp();
  }
  void reported(const char* kind) {
    events.append(QString("%1 error").arg(kind));
    // The batch waits after an error just as after a question; without this call it would stop at
    // the first failed pair.
    store_.wakeApp();
  }

  GmPreset& store_;
};

// Joins the store, a JavaScript engine and the scripted user. A test writes presets into one
// temporary folder, exports them into another through the engine, and then compares the user's
// events and the folder's entries.
class PresetExport : public PresetStoreTest {
 protected:
  void SetUp() override {
    PresetStoreTest::SetUp();
    startBridge();
    GmPreset::qmlInstance(nullptr, nullptr);
    engine = std::make_unique<QJSEngine>();
    // Kept by the test, as the store is by the native side.
    QJSEngine::setObjectOwnership(&concurrent, QJSEngine::CppOwnership);
    // Has to come before newQObject, which otherwise gives an object without a parent to
    // JavaScript, whose garbage collector could then delete a member of this fixture.
    QJSEngine::setObjectOwnership(&user, QJSEngine::CppOwnership);
    // These three global names are the ones the script in start uses.
    engine->globalObject().setProperty("GmPreset", engine->newQObject(&store));
    engine->globalObject().setProperty("QuickConcurrent", engine->newQObject(&concurrent));
    engine->globalObject().setProperty("user", engine->newQObject(&user));
  }
  void TearDown() override {
    // Drains the pool before the engine and the store go, as a running batch needs both. No
    // question may be open by now: this wait blocks the very thread that would answer it.
    QThreadPool::globalInstance()->waitForDone();
    // The engine goes while the objects it wraps still exist.
    engine.reset();
    PresetStoreTest::TearDown();
  }

  // The display name is part of the content, so presets of different names differ in their bytes
  // and a mixed-up copy shows.
  QString source(const QString& file, const QString& name) {
    return write(sources.path(), file, name, 2, "GAME EFFECT", "bytes of " + name.toUtf8());
  }
  // Where the pages export a source: the chosen folder and its file name.
  QString targetFor(const QString& sourcePath) const {
    // This is what the batch is given, not where the file ends up: for a.qkpreset with the name
    // "Live" it is a.qkpreset in the chosen folder, while the batch writes Live.qkpreset there.
    return chosen.path() + "/" + QFileInfo(sourcePath).fileName();
  }
  QString exported(const QString& name) const { return chosen.path() + "/" + name + ".qkpreset"; }

  // Starts the batch from JavaScript as the pages do.
  void start(const QStringList& sourcePaths, bool game = true, QStringList targets = {}) {
    // An empty list stands for the default targets, one per source in the same order, because the
    // batch pairs the two lists by position.
    if (targets.isEmpty())
      for (const QString& path : sourcePaths) targets.append(targetFor(path));
    // Handing the lists over as global properties keeps paths out of the script text, where they
    // would need quoting; Array.from then makes plain arrays of them.
    engine->globalObject().setProperty("sources", engine->toScriptValue(sourcePaths));
    engine->globalObject().setProperty("targets", engine->toScriptValue(targets));
    // Evaluating only starts the batch. An error here means the call itself threw; the outcome of
    // the batch arrives later through user.done.
    const QJSValue result = engine->evaluate(
        QString("QuickConcurrent.run(GmPreset,"
                " 'exportFiles(const QStringList&, const QStringList&, bool)',"
                " [Array.from(sources), Array.from(targets), %1],"
                " function (error, result) { user.done(String(error), String(result)) })")
            .arg(game ? "true" : "false"));
    ASSERT_FALSE(result.isError()) << result.toString().toStdString();
  }
  // The GUI thread's loop until the batch's callback, without a time limit:
  // a batch that never ends is the fault this would show.
  void runToEnd(const QStringList& sourcePaths, bool game = true, const QStringList& targets = {}) {
    QEventLoop loop;
    QObject::connect(&user, &ScriptedUser::finished, &loop, &QEventLoop::quit);
    // Read before the start, so that a callback arriving while start still runs is counted. The
    // loop is then skipped, as it would wait for a finished signal that has already gone.
    const int before = user.callbacks;
    start(sourcePaths, game, targets);
    if (user.callbacks == before) loop.exec();
  }

  // Made once the application exists.
  std::unique_ptr<QJSEngine> engine;
  QuickToolkit::QuickConcurrent concurrent;
  ScriptedUser user{store};
  QTemporaryDir sources;
  // Kept apart from the sources, so its entries are just what an export or the test itself put
  // there.
  QTemporaryDir chosen;
};

TEST_F(PresetExport, IntoAnEmptyFolderEveryPresetIsCopiedUnderItsNameWithoutAQuestion) {
  const QStringList paths = {source("a.qkpreset", "Live"), source("b.qkpreset", "Night"),
                             source("c.qkpreset", "Arena")};
  runToEnd(paths);
  // The single event shows that there was neither a question nor an error.
  EXPECT_EQ(user.events, QStringList{"done null true"});
  EXPECT_EQ(entriesOf(chosen.path()),
            (QStringList{"Arena.qkpreset", "Live.qkpreset", "Night.qkpreset"}));
  EXPECT_EQ(readFile(exported("Night")), readFile(paths[1]));
}

// Shared by the two tests below. The game flag picks the signals the batch uses, seen as "game" or
// "hp" in the events, and replaced tells whether "older" gives way to the bytes of the source.
struct ConflictCase {
  const char* name;
  bool game;
  std::vector<Answer> answers;
  QStringList events;
  bool replaced;
};

TEST_F(PresetExport, OneConflictIsAskedAndAnsweredByTheUser) {
  const ConflictCase cases[] = {
      {"OK replaces", true, {{true, false}}, {"game asks Live", "done null true"}, true},
      {"SKIP keeps", true, {{false, false}}, {"game asks Live", "done null true"}, false},
      {"monitor EQ", false, {{true, true}}, {"hp asks Live", "done null true"}, true},
  };
  for (const ConflictCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString live = source("live.qkpreset", "Live");
    // Written anew for each case, since a case answered OK has replaced it.
    ASSERT_TRUE(writeFile(exported("Live"), "older"));
    user.events.clear();
    user.script.assign(c.answers.begin(), c.answers.end());
    runToEnd({live}, c.game);
    EXPECT_EQ(user.events, c.events);
    EXPECT_EQ(readFile(exported("Live")), c.replaced ? readFile(live) : "older");
    // The export leaves no second file beside the preset, whichever way the question was answered.
    EXPECT_EQ(entriesOf(chosen.path()), QStringList{"Live.qkpreset"});
  }
}

TEST_F(PresetExport, AnAnswerForAllHoldsForTheRestOfTheBatch) {
  const ConflictCase cases[] = {
      {"OK for all", true, {{true, true}}, {"game asks One", "done null true"}, true},
      {"SKIP for all", true, {{false, true}}, {"game asks One", "done null true"}, false},
  };
  for (const ConflictCase& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList paths;
    for (const char* name : {"One", "Two", "Three"}) {
      paths.append(source(QString(name).toLower() + ".qkpreset", name));
      ASSERT_TRUE(writeFile(exported(name), "older"));
    }
    // Has no file of its name in the folder, so it shows whether the batch went on after the
    // answer.
    paths.append(source("four.qkpreset", "Four"));
    user.events.clear();
    user.script.assign(c.answers.begin(), c.answers.end());
    runToEnd(paths);
    EXPECT_EQ(user.events, c.events);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(readFile(exported(QStringList{"One", "Two", "Three"}[i])),
                c.replaced ? readFile(paths[i]) : "older");
    // SKIP for all ends the batch: the fourth, without a conflict, too.
    EXPECT_EQ(QFileInfo::exists(exported("Four")), c.replaced);
    // The first case exports Four; left there, it would make the second case, which expects it to
    // be missing, fail.
    QDir(chosen.path()).removeRecursively();
    QDir().mkpath(chosen.path());
  }
}

TEST_F(PresetExport, EveryQuestionWaitsForItsOwnAnswer) {
  // Without the box, each conflict is asked; the first of a batch always.
  QStringList paths;
  for (const char* name : {"One", "Two"}) {
    paths.append(source(QString(name).toLower() + ".qkpreset", name));
    ASSERT_TRUE(writeFile(exported(name), "older"));
  }
  // Neither answer is for all, so One is replaced and Two is asked about separately and kept.
  user.script = {{true, false}, {false, false}};
  runToEnd(paths);
  EXPECT_EQ(user.events, (QStringList{"game asks One", "game asks Two", "done null true"}));
  EXPECT_EQ(readFile(exported("One")), readFile(paths[0]));
  EXPECT_EQ(readFile(exported("Two")), "older");
  // The next batch asks again, although the last answer was for all.
  user.events.clear();
  // Answers for all in a batch of its own; the batch after it must still ask about One, which
  // shows that the choice ends with its batch.
  user.script = {{true, true}};
  runToEnd({paths[1]});
  user.events.clear();
  user.script = {{false, false}};
  runToEnd({paths[0]});
  EXPECT_EQ(user.events, (QStringList{"game asks One", "done null true"}));
}

TEST_F(PresetExport, TwoPresetsOfOneNameMeetInTheChosenFolder) {
  const QStringList paths = {source("a.qkpreset", "Live"), source("b.qkpreset", "Live")};
  // One answer is enough: the folder starts empty, so the first "Live" is written unasked and only
  // the second meets a file of that name.
  user.script = {{true, false}};
  runToEnd(paths);
  EXPECT_EQ(user.events, (QStringList{"game asks Live", "done null true"}));
  EXPECT_EQ(readFile(exported("Live")), readFile(paths[1]));
}

TEST_F(PresetExport, AFailedCopyIsReportedPerPairAndWaitsForTheUser) {
  // The chosen "folder" is a file: nothing can be written into it.
  const QString notAFolder = chosen.path() + "/taken";
  ASSERT_TRUE(writeFile(notAFolder, "a file"));
  const QStringList paths = {source("a.qkpreset", "One"), source("b.qkpreset", "Two")};
  for (bool game : {true, false}) {
    user.events.clear();
    runToEnd(paths, game, {notAFolder + "/a.qkpreset", notAFolder + "/b.qkpreset"});
    const QString kind = game ? "game" : "hp";
    // The final true says that the batch ran to its end, not that files were written: here both
    // pairs failed.
    EXPECT_EQ(user.events, (QStringList{kind + " error", kind + " error", "done null true"}));
  }
  EXPECT_EQ(entriesOf(chosen.path()), QStringList{"taken"});
}

TEST_F(PresetExport, ADisplayNameNeverLeadsOutOfTheChosenFolder) {
  // The nested folder makes an escape visible: a file written one level up would appear beside
  // "inside".
  QDir().mkpath(chosen.path() + "/inside");
  const QString folder = chosen.path() + "/inside";
  const QStringList paths = {source("a.qkpreset", "a/b"), source("b.qkpreset", ".."),
                             source("c.qkpreset", "."), source("d.qkpreset", "../../up")};
  QStringList targets;
  for (const QString& path : paths) targets.append(folder + "/" + QFileInfo(path).fileName());
  runToEnd(paths, true, targets);
  // "." and ".." name no file: refused, and reported as a file not written.
  EXPECT_EQ(user.events, (QStringList{"game error", "game error", "done null true"}));
  EXPECT_EQ(entriesOf(chosen.path()), QStringList{"inside"});
  // Each slash becomes an underscore, so "a/b" gives a_b and "../../up" gives .._.._up, both plain
  // names within the folder.
  EXPECT_EQ(entriesOf(folder), (QStringList{".._.._up.qkpreset", "a_b.qkpreset"}));
  EXPECT_EQ(readFile(folder + "/a_b.qkpreset"), readFile(paths[0]));
  for (const char* suffix : {"/x.qkpreset", "/plain"}) {
    EXPECT_EQ(store.createExportFilename(paths[1], folder + suffix), "");
    EXPECT_EQ(store.createExportFilename(paths[2], folder + suffix), "");
  }
  // The folder and the suffix come from the target and the name from the source; a target without
  // a suffix still gets the dot.
  EXPECT_EQ(store.createExportFilename(paths[0], folder + "/plain"), folder + "/a_b.");
}

TEST_F(PresetExport, OneFileIsExportedWithoutAQuestionOnlyWhereNoneIsYet) {
  const QString live = source("live.qkpreset", "Live");
  EXPECT_EQ(store.createExportFilename(live, chosen.path() + "/x.qkpreset"), exported("Live"));
  EXPECT_TRUE(store.exportFile(live, chosen.path() + "/x.qkpreset"));
  EXPECT_EQ(readFile(exported("Live")), readFile(live));
  // The first call has created Live.qkpreset, so the same call now returns false instead of
  // replacing or asking.
  EXPECT_FALSE(store.exportFile(live, chosen.path() + "/x.qkpreset"));
  // An unreadable source has no name: a hidden file of the suffix.
  EXPECT_EQ(store.createExportFilename(sources.path() + "/missing", chosen.path() + "/x.qkpreset"),
            chosen.path() + "/.qkpreset");
}

TEST_F(PresetExport, QuittingWhileAQuestionIsOpenEndsTheBatch) {
  QStringList paths;
  for (const char* name : {"One", "Two"}) {
    paths.append(source(QString(name).toLower() + ".qkpreset", name));
    ASSERT_TRUE(writeFile(exported(name), "older"));
  }
  paths.append(source("three.qkpreset", "Three"));
  // The user quits instead of answering.
  user.quitUnscripted = true;
  // Uses start and the application's own loop, because it is the quit in asked, not the callback,
  // that ends the wait here.
  start(paths);
  QCoreApplication::exec();
  // Returns only if the batch ends without having been woken by the user.
  QThreadPool::globalInstance()->waitForDone();
  // The application's loop has ended, so the callback posted to this thread has to be delivered by
  // hand.
  for (int pass = 0; pass < 5; ++pass) QCoreApplication::sendPostedEvents();
  EXPECT_EQ(user.events, (QStringList{"game asks One", "done null true"}));
  EXPECT_EQ(readFile(exported("One")), "older");
  // Three has no conflict, so its absence shows that the batch stopped at the quit rather than
  // skipping just One.
  EXPECT_FALSE(QFileInfo::exists(exported("Three")));
}

TEST_F(PresetExport, ASecondBatchWhileOneRunsExportsNothing) {
  const QString one = source("one.qkpreset", "One");
  ASSERT_TRUE(writeFile(exported("One"), "older"));
  const QString two = source("two.qkpreset", "Two");
  // Starts as true, so that false can come only from the refused call.
  bool second = true;
  // While the first batch waits for its answer, a second one is refused.
  user.onQuestion = [&] { second = store.exportFiles({two}, {targetFor(two)}, true); };
  user.script = {{false, false}};
  runToEnd({one});
  // The hook refers to locals of this test and must not run again in the batch below.
  user.onQuestion = nullptr;
  EXPECT_FALSE(second);
  EXPECT_FALSE(QFileInfo::exists(exported("Two")));
  EXPECT_EQ(user.events, (QStringList{"game asks One", "done null true"}));
  // The same export succeeds once the first batch is over, so the refusal lasts only while one
  // runs.
  runToEnd({two});
  EXPECT_TRUE(QFileInfo::exists(exported("Two")));
}

TEST_F(PresetExport, JavaScriptReachesEveryOperationWithItsDefaults) {
  const QString live = write(userFolder(kMicInputPath), "live.qkpreset", "Live");
  engine->globalObject().setProperty("live", live);
  engine->globalObject().setProperty("liveUrl", QUrl::fromLocalFile(live).toString());
  engine->globalObject().setProperty("chosen", chosen.path());
  engine->globalObject().setProperty("category", kMicInputPath);
  // Set before the script calls installUserPreset. The folder is still empty, and the first check
  // expects Live to be the only entry of its list.
  GmPreset::setExecutableFolderForTesting(chosen.path());
  // Each line is one call as a page writes it, with what it must answer.
  const QString calls = R"js(
    var results = []
    function check(call, answer) {
      var got = eval(call)
      results.push(call + " -> " + JSON.stringify(got) +
                   (JSON.stringify(got) === JSON.stringify(answer) ? "" : " WRONG"))
    }
    GmPreset.installUserPreset()
    check("GmPreset.presetList(5).length", 1)
    check("GmPreset.presetList(5, ['x']).map(function (e) { return e.key })", ["Live"])
    check("GmPreset.presetList(6).length", 0)
    check("GmPreset.uuidListFrom(GmPreset.presetList(5)).length", 1)
    check("GmPreset.uuidListFrom([{path: live}, {path: 'none'}])[1]", "")
    check("GmPreset.isFriend(live, 'live')", false)
    check("GmPreset.isFriend(live, 'live', false)", true)
    check("GmPreset.setFrieandName(live, 'Night')", true)
    check("GmPreset.friendlyName(live)", "Night")
    check("GmPreset.setFrieandName(live, 'Live', true)", true)
    check("GmPreset.overwritePreset(live, 0)", false)
    check("GmPreset.overwritePreset(live, 2, 1)", false)
    check("GmPreset.saveCustomPreset(5)", false)
    check("GmPreset.saveCustomPreset(4, 1, 2, 'Mine', false)", false)
    check("GmPreset.createPreset(6, 1, 0, 'Night', false)", false)
    check("GmPreset.saveButtonPreset(live, 'Live')", false)
    check("GmPreset.saveButtonPreset(live, 'Live', 1, 0, false, true)", false)
    check("GmPreset.copyFile(live, GmPreset.createNewFilename(live))", true)
    check("GmPreset.copyFile(live, GmPreset.createNewFilename(live), true, false, '')", true)
    check("GmPreset.copyFileToFolder(liveUrl, category, 1)", true)
    check("GmPreset.copyFileToFolder(liveUrl, category, 1, true)", true)
    check("GmPreset.presetList(5).map(function (e) { return e.key }).sort()",
          ["Copy - Copy - Live", "Copy - Live", "Live", "Live(1)", "Live(2)"])
    check("GmPreset.createVenderNewFilename(live, category).indexOf(GmPreset.presetPass(true, category))", 0)
    check("GmPreset.exportFile(live, chosen + '/x.qkpreset')", true)
    check("GmPreset.createExportFilename(live, chosen + '/x.qkpreset')", chosen + "/Live.qkpreset")
    check("GmPreset.fileName(live)", "live.qkpreset")
    check("GmPreset.pass(liveUrl)", live)
    check("GmPreset.uuid(live).length", 36)
    check("GmPreset.isCopyPresetData(live)", true)
    check("GmPreset.isEffectPreset(liveUrl, 0)", true)
    check("GmPreset.renameFile(live, 'renamed')", true)
    check("GmPreset.deleteFile(GmPreset.presetPass(true, category) + '/renamed.qkpreset')", true)
    GmPreset.setOverWrite()
    GmPreset.setOverWrite(true)
    GmPreset.setSkip(false)
    GmPreset.lockMutex()
    GmPreset.unlockMutex()
    GmPreset.wakeApp()
    results
  )js";
  // The calls run in order and build on each other: two copyFile and two copyFileToFolder calls
  // add four presets to Live, giving the five keys checked afterwards. The script's value is its
  // last expression, the results array.
  const QJSValue results = engine->evaluate(calls);
  // An exception in a call, such as for a method JavaScript cannot reach, ends the script and
  // shows here.
  ASSERT_FALSE(results.isError()) << results.toString().toStdString();
  const QStringList lines = results.toVariant().toStringList();
  // One line per check, so a check that is added or removed changes this number. The calls after
  // the last check are only shown not to throw.
  EXPECT_EQ(lines.size(), 32);
  for (const QString& line : lines) EXPECT_FALSE(line.endsWith(" WRONG")) << line.toStdString();
  // None of these calls, the single exportFile included, asks the user or reports an error.
  EXPECT_EQ(user.events, QStringList{});
}

}  // namespace
}  // namespace apptest

#include "PresetExportTest.moc"
