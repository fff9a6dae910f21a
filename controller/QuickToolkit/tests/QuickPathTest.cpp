/*
 * Tests QuickPath and its provider against a temporary folder that serves as the root of a
 * simulated computer. The fixture sets that root and makes its "work" folder the current
 * directory, then undoes both. Tests of the path text need no files; the others create theirs with
 * write and compare what QuickPath reports with what QDir sees. Paths returned by the code go
 * through own, since no script engine is there to collect them.
 */
#include <PlatformRoot/SimulatedRoot.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <memory>

#include "QuickPath.h"
#include "QuickPathProvider.h"
#include "WithCoreApplication.h"

namespace {

using QuickToolkit::QuickPath;
using QuickToolkit::QuickPathProvider;

// Takes over an object that would otherwise belong to a JavaScript engine, so that it is deleted
// at the end of the expression or scope.
std::unique_ptr<QuickPath> own(QObject* path) {
  return std::unique_ptr<QuickPath>(qobject_cast<QuickPath*>(path));
}

// A simulated computer whose root is a temporary folder, and the current
// directory inside it.
class QuickPathTest : public WithCoreApplication {
 protected:
  // previous_ is read in the initialiser list, before the body changes the directory. "work" has
  // to be made before setCurrent, which fails for a missing folder.
  QuickPathTest() : previous_(QDir::currentPath()) {
    platform::setSimulatedRoot(root_.path().toStdString());
    QDir(root_.path()).mkpath("work");
    QDir::setCurrent(root_.filePath("work"));
  }
  // Members are destroyed after this body, so the process has left the temporary folder by the
  // time root_ removes it.
  ~QuickPathTest() override {
    QDir::setCurrent(previous_);
    platform::setSimulatedRoot("");
  }

  QString inRoot(const QString& relative) const { return root_.filePath(relative); }
  // ASSERT_TRUE needs a function that returns void. The destructor of the QFile closes the file,
  // so the bytes are written out when this returns.
  static void write(const QString& file, const QByteArray& bytes) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
  }

  QTemporaryDir root_;
  const QString previous_;
};

// For "a.tar.gz" the suffix follows the last dot and the stem ends at the first; suffixes splits
// the "tar.gz" between them.
TEST_F(QuickPathTest, NamePartsAndParentComeFromThePathText) {
  const QuickPath path("/tmp/x/a.tar.gz");
  EXPECT_EQ(path.filePath(), "/tmp/x/a.tar.gz");
  EXPECT_EQ(path.name(), "a.tar.gz");
  EXPECT_EQ(path.suffix(), "gz");
  EXPECT_EQ(path.suffixes(), (QStringList{"tar", "gz"}));
  EXPECT_EQ(path.stem(), "a");
  const auto parent = own(path.parentPath());
  EXPECT_EQ(parent->filePath(), "/tmp/x");
  EXPECT_EQ(QQmlEngine::objectOwnership(parent.get()), QQmlEngine::JavaScriptOwnership);
  // The parent of a bare file name is ".", the current directory.
  EXPECT_EQ(own(QuickPath("a.b").parentPath())->filePath(), ".");
  // Splitting an empty suffix gives a list with one empty string, not an empty list. "x..y" has
  // the complete suffix ".y", which splits into "" and "y".
  EXPECT_EQ(QuickPath("plain").suffixes(), QStringList{""});
  EXPECT_EQ(QuickPath("x..y").suffixes(), (QStringList{"", "y"}));
}

// "/a/b", ".." and "c" join to "/a/b/../c", which cleans to "/a/c". In the same way "./d//" loses
// its dot and its doubled slash.
TEST_F(QuickPathTest, JoinpathCleansTheJoinedText) {
  const QuickPath path("/a/b");
  EXPECT_EQ(own(path.joinpath({"..", "c"}))->filePath(), "/a/c");
  EXPECT_EQ(own(path.joinpath({"./d//", "e"}))->filePath(), "/a/b/d/e");
  EXPECT_EQ(own(path.joinpath({}))->filePath(), "/a/b");
}

TEST_F(QuickPathTest, ResourcePathsHaveQrcUrlsAndOthersFileUrls) {
  EXPECT_EQ(QuickPath(":/a/b.txt").url(), QUrl("qrc:/a/b.txt"));
  EXPECT_EQ(QuickPath("/tmp/a b.txt").url(), QUrl::fromLocalFile("/tmp/a b.txt"));
  const QuickPathProvider provider;
  const struct {
    QUrl url;
    QString path;
  } cases[] = {
      {QUrl::fromLocalFile("/tmp/x.txt"), "/tmp/x.txt"},
      {QUrl("qrc:/QuickToolkit/timeout.js"), ":/QuickToolkit/timeout.js"},
      {QUrl("https://example.invalid/x"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url.toString().toStdString());
    EXPECT_EQ(own(provider.fromUrl(c.url))->filePath(), c.path);
  }
  EXPECT_EQ(own(provider.fromPath("rel/x"))->filePath(), "rel/x");
}

TEST_F(QuickPathTest, FactsAreReadAfreshAndRelativePathsResolveFromTheCurrentDirectory) {
  // Created before the file exists, so the checks after write would fail if the first answer were
  // cached.
  const QuickPath file(inRoot("work/note.txt"));
  EXPECT_FALSE(file.exists());
  write(inRoot("work/note.txt"), "12345");
  EXPECT_TRUE(file.exists());
  EXPECT_TRUE(file.isFile());
  EXPECT_FALSE(file.isDir());
  EXPECT_EQ(file.size(), 5.0);
  EXPECT_TRUE(file.lastModified().isValid());
  // Found because the fixture made "work" the current directory.
  const QuickPath relative("note.txt");
  EXPECT_TRUE(relative.exists());
  EXPECT_EQ(own(relative.resolve())->filePath(), QDir::cleanPath(inRoot("work/note.txt")));
}

// Relative paths of the changing operations are taken from "/", and on a
// simulated computer nothing outside its root is touched: "/x/y" is refused,
// and nothing appears below the current directory either.
TEST_F(QuickPathTest, ChangingOperationsTakeRelativePathsFromTheRootAndStayInsideTheSimulation) {
  EXPECT_FALSE(QuickPath("x/y").mkdir());
  EXPECT_FALSE(QDir(inRoot("work/x")).exists());
  EXPECT_FALSE(QDir("/x").exists());

  // The root's own path written without its leading "/" names it again.
  const QString fromTheTop = inRoot("top").mid(1);
  // With a root of /tmp/r the text is "tmp/r/top", which taken from "/" is /tmp/r/top again. That
  // lies inside the simulation, so the folder is made there and not below "work".
  EXPECT_TRUE(QuickPath(fromTheTop).mkdir());
  EXPECT_TRUE(QDir(inRoot("top")).exists());
  EXPECT_FALSE(QDir(inRoot("work/") + fromTheTop).exists());

  const QString inside = inRoot("made/deep");
  // "made" does not exist yet, so missing parent folders must be created as well.
  EXPECT_TRUE(QuickPath(inside).mkdir());
  EXPECT_TRUE(QDir(inside).exists());
  EXPECT_TRUE(QuickPath(inside).mkdir()) << "it exists afterwards";
  EXPECT_TRUE(QuickPath(inside).rmdir());
  EXPECT_FALSE(QDir(inside).exists());

  write(inRoot("work/a.txt"), "a");
  QuickPath from(inRoot("work/a.txt"));
  QuickPath to(inRoot("work/b.txt"));
  EXPECT_TRUE(from.rename(&to));
  EXPECT_EQ(from.filePath(), inRoot("work/a.txt")) << "keeps its old path";
  EXPECT_TRUE(to.exists());
  EXPECT_FALSE(from.rename(nullptr));
  QuickPath outside("/tmp/quickpath-outside.txt");
  // The source is inside the root but the target is not. The move is refused, and the source must
  // stay where it was.
  EXPECT_FALSE(to.rename(&outside));
  EXPECT_TRUE(to.exists());
  EXPECT_FALSE(QuickPath("work/b.txt").unlink()) << "that is /work/b.txt";
  EXPECT_TRUE(to.unlink());
  EXPECT_FALSE(to.exists());
}

// A filter matches files and folders alike. Ignoring case puts "b.txt" before "Sub", where plain
// character codes would put the capital S first. ".hidden.txt" fits "*.txt" but is left out, while
// "*" does list "." and "..".
TEST_F(QuickPathTest, GlobListsMatchingEntriesInCaseInsensitiveOrderWithoutHiddenOnes) {
  QDir(inRoot("g")).mkpath("Sub");
  for (const char* name : {"b.txt", "A.txt", "c.log", ".hidden.txt"})
    write(inRoot("g/") + name, "");
  QStringList names;
  // The QuickPath that globbed may be gone while the loop runs. The entries outlive it because
  // they have no parent, and own deletes each one in its turn.
  for (QObject* entry : QuickPath(inRoot("g")).glob({"*.txt", "Sub"})) {
    names.append(own(entry)->name());
  }
  EXPECT_EQ(names, (QStringList{"A.txt", "b.txt", "Sub"}));
  QStringList all;
  for (QObject* entry : QuickPath(inRoot("g")).glob({"*"})) all.append(own(entry)->name());
  EXPECT_EQ(all, (QStringList{".", "..", "A.txt", "b.txt", "c.log", "Sub"}));
}

// The last letter is the two bytes c3 a9 in UTF-8 and the single byte e9 in ISO-8859-1, so both
// files must give the same text.
TEST_F(QuickPathTest, ReadTextDecodesWithTheNamedEncodingAndGivesEmptyOnFailure) {
  write(inRoot("t.txt"), "caf\xc3\xa9");
  write(inRoot("latin.txt"), "caf\xe9");
  write(inRoot("empty.txt"), "");
  EXPECT_EQ(QuickPath(inRoot("t.txt")).readText(), QString::fromUtf8("caf\xc3\xa9"));
  EXPECT_EQ(QuickPath(inRoot("latin.txt")).readText("ISO-8859-1"),
            QString::fromUtf8("caf\xc3\xa9"));
  // The first check could read this file, so the empty text comes from the encoding name alone.
  EXPECT_EQ(QuickPath(inRoot("t.txt")).readText("no-such-encoding"), "");
  EXPECT_EQ(QuickPath(inRoot("missing.txt")).readText(), "");
  // An empty file gives the same text as a failed read, so a caller that must tell them apart
  // needs exists() or size().
  EXPECT_EQ(QuickPath(inRoot("empty.txt")).readText(), "");
}

}  // namespace
