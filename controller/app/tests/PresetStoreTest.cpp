// The preset store on the simulated computer's root: the first-start
// installation, the category lists and the saved order, the name checks,
// copies, imports, renames and the per-file queries.

#include <QDirIterator>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>

#include "MbdfBytes.h"
#include "PresetRig.h"

namespace apptest {
namespace {

// The base fixture is set up first and the bridge starts after it, so each test body begins with a
// bridge already running.
class PresetStore : public PresetStoreTest {
 protected:
  void SetUp() override {
    PresetStoreTest::SetUp();
    startBridge();
  }
};

// Both paths are relative to one temporary folder, so a case states where the presets lie in
// relation to the executable: in Resources beside MacOS within a bundle, or directly below the
// executable's folder.
struct InstallCase {
  const char* executable;  // below the temporary folder
  const char* presets;     // the application's own preset folder
};

// Each layout gets its own shipped tree and is then installed twice: first into an empty user
// folder, then over one in which a file was changed and another deleted.
TEST_F(PresetStore, TheInstallationCopiesTheApplicationsPresetsWithoutReplacingAny) {
  const InstallCase cases[] = {
      {"QK Controller.app/Contents/MacOS", "QK Controller.app/Contents/Resources/Presets"},
      {"bin", "bin/Presets"},
  };
  const QString userTree = hostFolder("~/Library/Application Support/Velmor/QK/Presets");
  for (const InstallCase& c : cases) {
    SCOPED_TRACE(c.executable);
    QTemporaryDir app;
    const QString shipped = app.filePath(c.presets);
    QDir().mkpath(app.filePath(c.executable));
    write(shipped + "/01 Mic Effect", "custom-1.qkpreset", "Custom 1", 2, "MIC EFFECT");
    write(shipped + "/01 Mic Effect", "custom-2.qkpreset", "Custom 2", 2, "MIC EFFECT");
    write(shipped + "/01 Mic Input", "custom.qkpreset", "Custom");
    // A hidden file in the shipped folder must not turn up in the user's folder, whose listing
    // below expects custom.qkpreset alone.
    ASSERT_TRUE(writeFile(shipped + "/01 Mic Input/.hidden.qkpreset", "hidden"));
    // The store finds the shipped presets from the executable's folder, so this has to be set
    // before installUserPreset runs.
    GmPreset::setExecutableFolderForTesting(app.filePath(c.executable));

    store.installUserPreset();
    EXPECT_EQ(entriesOf(userTree), (QStringList{"01 Mic Effect", "01 Mic Input"}));
    EXPECT_EQ(entriesOf(userTree + "/01 Mic Effect"),
              (QStringList{"custom-1.qkpreset", "custom-2.qkpreset"}));
    EXPECT_EQ(entriesOf(userTree + "/01 Mic Input"), QStringList{"custom.qkpreset"});
    // The whole bytes are compared, not just the file names, so an empty or partly written copy
    // would fail here.
    EXPECT_EQ(readFile(userTree + "/01 Mic Input/custom.qkpreset"),
              readFile(shipped + "/01 Mic Input/custom.qkpreset"));

    // The user changes one and deletes another: the second run brings back
    // the deleted one only.
    ASSERT_TRUE(writeFile(userTree + "/01 Mic Effect/custom-1.qkpreset", "changed"));
    ASSERT_TRUE(QFile::remove(userTree + "/01 Mic Input/custom.qkpreset"));
    store.installUserPreset();
    EXPECT_EQ(readFile(userTree + "/01 Mic Effect/custom-1.qkpreset"), "changed");
    EXPECT_EQ(readFile(userTree + "/01 Mic Input/custom.qkpreset"),
              readFile(shipped + "/01 Mic Input/custom.qkpreset"));
    EXPECT_EQ(entriesOf(userTree + "/01 Mic Effect"),
              (QStringList{"custom-1.qkpreset", "custom-2.qkpreset"}));
    // Both cases share one simulated home, while the application folder is new each time. If the
    // tree stayed, the second case would find every expected file already there and would prove
    // nothing about its own layout.
    QDir(hostFolder("~/Library/Application Support/Velmor")).removeRecursively();
  }
}

// Both layouts are tried with nothing but the executable's folder in place. The check looks at the
// Velmor folder itself, so not even an empty parent folder may be left behind.
TEST_F(PresetStore, WithoutAnApplicationPresetFolderTheInstallationCreatesNothing) {
  QTemporaryDir app;
  for (const char* executable : {"A.app/Contents/MacOS", "bin"}) {
    QDir().mkpath(app.filePath(executable));
    GmPreset::setExecutableFolderForTesting(app.filePath(executable));
    store.installUserPreset();
    EXPECT_FALSE(QFileInfo::exists(hostFolder("~/Library/Application Support/Velmor")))
        << executable;
  }
}

TEST_F(PresetStore, FoldersAndPerFileQueries) {
  // True selects the Library below the simulated home and false the one below the simulated root;
  // the category path is appended to either.
  EXPECT_EQ(store.presetPass(true, kGameEffectPath),
            hostFolder("~") + "/Library/Application Support" + kGameEffectPath);
  EXPECT_EQ(store.presetPass(false, kMicInputPath),
            QString::fromStdString(platform::simulatedRoot()) + "/Library/Application Support" +
                kMicInputPath);
  // A category path that climbs out of the fixed folders leads nowhere.
  EXPECT_EQ(store.presetPass(false, "/../../../etc"), "");

  const QString live = write(userFolder(kMicInputPath), "live.qkpreset", "Live");
  const QString url = QUrl::fromLocalFile(live).toString();
  // Only the local file URL is turned into a path. A bare path and an http URL both give an empty
  // string, so callers have to hand over the URL form.
  EXPECT_EQ(store.pass(url), live);
  EXPECT_EQ(store.pass(live), "");
  EXPECT_EQ(store.pass("http://host/live.qkpreset"), "");
  EXPECT_EQ(store.fileName(live), "live.qkpreset");
  EXPECT_EQ(store.friendlyName(live), "Live");
  // The UUID comes back as the whole stored field. The word "live" has 4 bytes and the field 36,
  // so the answer is compared with the filled field and not with the bare word.
  EXPECT_EQ(store.uuid(live).toUtf8(), field("live", 36));
  EXPECT_TRUE(store.isCopyPresetData(live));

  // A file that exists but holds no preset gives the same empty name as a missing one, so an empty
  // answer does not tell a caller which of the two it met.
  const QString foreign = userFolder(kMicInputPath) + "/foreign.qkpreset";
  ASSERT_TRUE(writeFile(foreign, "not a preset file"));
  EXPECT_EQ(store.friendlyName(foreign), "");
  EXPECT_EQ(store.uuid(foreign), "");
  EXPECT_EQ(store.friendlyName(foreign + ".missing"), "");

  struct EffectCase {
    QString path;
    int kind;
    bool answer;
  };
  // One valid file is asked about with the kinds 0 to 4 and -1, and only 0 is answered with true.
  // The last two rows keep kind 0 and change the path instead: a bare path where a URL is needed,
  // and a URL of a file that is no preset.
  const EffectCase effects[] = {
      {url, 0, true},   {url, 1, false},
      {url, 2, false},  {url, 3, false},
      {url, 4, false},  {url, -1, false},
      {live, 0, false}, {QUrl::fromLocalFile(foreign).toString(), 0, false},
  };
  for (const EffectCase& c : effects)
    EXPECT_EQ(store.isEffectPreset(c.path, c.kind), c.answer)
        << c.path.toStdString() << " " << c.kind;
}

TEST_F(PresetStore, ACategoryListsVendorThenUserFilesInFileNameOrder) {
  const QString vendor = vendorFolder(kMicInputPath);
  const QString user = userFolder(kMicInputPath);
  // In the vendor folder the file names and the names inside sort in opposite ways: A.qkpreset
  // holds Zulu and b.qkpreset holds Alpha. A list sorted by the inner names would begin with Alpha
  // and fail.
  write(vendor, "b.qkpreset", "Alpha", 1);
  write(vendor, "A.qkpreset", "Zulu", 1);
  write(user, "c.qkpreset", "Beta");
  write(user, "B2.qkpreset", "Aaron");
  // Listed under its file name although it holds a name; hidden files,
  // other suffixes and folders are not listed.
  write(user, "0a1b.qkpreset", "Hidden name", 0);
  write(user, ".dot.qkpreset", "Dot");
  write(user, "other.preset", "Other");
  QDir().mkpath(user + "/folder.qkpreset");

  const QList<QVariant> list = store.presetList(GmPreset::PresetType_MicInput);
  // 0a1b.qkpreset would sort ahead of A.qkpreset, yet it comes third: each folder is sorted by
  // itself, and the user's files follow the vendor's.
  EXPECT_EQ(fieldOf(list, "key"), (QStringList{"Zulu", "Alpha", "0a1b", "Aaron", "Beta"}));
  // The type is the number each file was written with. Beta and Aaron were written without one and
  // show the helper's default, 2.
  EXPECT_EQ(fieldOf(list, "type"), (QStringList{"1", "1", "0", "2", "2"}));
  EXPECT_EQ(fieldOf(list, "path"),
            (QStringList{vendor + "/A.qkpreset", vendor + "/b.qkpreset", user + "/0a1b.qkpreset",
                         user + "/B2.qkpreset", user + "/c.qkpreset"}));
  // An unreadable file is listed with type 0 under its file name.
  ASSERT_TRUE(writeFile(user + "/broken.qkpreset", "broken"));
  const QList<QVariant> withBroken = store.presetList(GmPreset::PresetType_MicInput);
  // The broken file falls between B2.qkpreset and c.qkpreset, behind two vendor files, 0a1b and
  // B2, which makes its index 4. The size is asserted first so that the index below cannot run
  // past the end.
  ASSERT_EQ(withBroken.size(), 6);
  EXPECT_EQ(withBroken[4].toMap(),
            (QVariantMap{{"type", 0}, {"key", "broken"}, {"path", user + "/broken.qkpreset"}}));
}

// Each category gets one vendor file and one user file whose inner name tells both folder and
// category, so a key that lands in the wrong list shows where it came from.
TEST_F(PresetStore, EachCategoryListsItsOwnFolders) {
  struct ListCase {
    GmPreset::CATEGORY_OF_PresetType type;
    QStringList keys;
  };
  for (const char* category : {kMicInputPath, kMicEffectPath, kGameEffectPath, kMonitorEqPath}) {
    // This keeps what follows the first space, so a path ending in "01 Mic Input" gives "Mic
    // Input". A space earlier in the path would change the expected keys.
    const QString name = QString(category).section(' ', 1);
    write(vendorFolder(category), "v.qkpreset", "vendor " + name, 1);
    write(userFolder(category), "u.qkpreset", "user " + name);
  }
  // The two microphone types join both folders in one list, vendor first, while headphone and game
  // effects have a separate type for each folder. The plain GameFx and Headphone types and the
  // cast numbers 8 and -1 give an empty list, not an error.
  const ListCase cases[] = {
      {GmPreset::PresetType_HeadphoneVender, {"vendor Monitor EQ"}},
      {GmPreset::PresetType_HeadphoneUser, {"user Monitor EQ"}},
      {GmPreset::PresetType_GameFxVender, {"vendor Game Effect"}},
      {GmPreset::PresetType_GameFxUser, {"user Game Effect"}},
      {GmPreset::PresetType_MicFx, {"vendor Mic Effect", "user Mic Effect"}},
      {GmPreset::PresetType_MicInput, {"vendor Mic Input", "user Mic Input"}},
      {GmPreset::PresetType_GameFx, {}},
      {GmPreset::PresetType_Headphone, {}},
      {GmPreset::CATEGORY_OF_PresetType(8), {}},
      {GmPreset::CATEGORY_OF_PresetType(-1), {}},
  };
  // The saved order names u before v, yet the two joined lists are still expected with the vendor
  // entry in front.
  for (const ListCase& c : cases)
    EXPECT_EQ(fieldOf(store.presetList(c.type, {"u", "v"}), "key"), c.keys) << int(c.type);
}

TEST_F(PresetStore, ASavedOrderComesFirstThenTheRestInListingOrder) {
  const QString user = userFolder(kGameEffectPath);
  // File name and inner name are the same letter here, so the keys compared below also show the
  // file name order.
  for (const char* name : {"a", "b", "c", "d", "e"}) write(user, QString(name) + ".qkpreset", name);
  // The stored UUID is the whole 36-byte field.
  auto saved = [](const char* name) { return QString::fromUtf8(field(name, 36)); };
  struct OrderCase {
    QStringList savedOrder;
    QStringList keys;
  };
  // An empty saved order leaves the plain listing. In the second row d, b and e are taken as
  // saved, and the files it does not mention, a and c, follow in file name order.
  const OrderCase cases[] = {
      {{}, {"a", "b", "c", "d", "e"}},
      {{saved("d"), saved("b"), saved("e")}, {"d", "b", "e", "a", "c"}},
      // A deleted preset, a repeated one and a differently cased one are
      // passed over.
      {{saved("gone"), saved("c"), saved("c"), saved("A")}, {"c", "a", "b", "d", "e"}},
  };
  for (const OrderCase& c : cases)
    EXPECT_EQ(fieldOf(store.presetList(GmPreset::PresetType_GameFxUser, c.savedOrder), "key"),
              c.keys);
  // The order a view stores comes back as it was arranged.
  const QList<QVariant> arranged =
      store.presetList(GmPreset::PresetType_GameFxUser, cases[1].savedOrder);
  // The list goes through JSON objects because uuidListFrom takes its entries in that form.
  QList<QJsonObject> objects;
  for (const QVariant& entry : arranged) objects.append(QJsonObject::fromVariantMap(entry.toMap()));
  // Only d, b and e were saved, but the list that comes back has a and c behind them. Storing an
  // arranged list thus turns a partial order into a complete one.
  const QStringList stored = cases[1].savedOrder + QStringList{saved("a"), saved("c")};
  EXPECT_EQ(store.uuidListFrom(objects), stored);
}

TEST_F(PresetStore, TheFirstOfTwoFilesWithOneUuidTakesTheSavedPlace) {
  const QString user = userFolder(kGameEffectPath);
  const QString first = write(user, "x.qkpreset", "first");
  // A plain file copy duplicates the UUID inside as well, which the store's own copyFile avoids by
  // writing a new one. Afterwards x and y share one UUID and differ only in the name set below.
  ASSERT_TRUE(QFile::copy(first, user + "/y.qkpreset"));
  ASSERT_TRUE(GmMBDFPreset::setFriendlyName(user + "/y.qkpreset", "second", false));
  write(user, "w.qkpreset", "other");
  // The saved UUID matches both x and y. x takes the place because it comes first by file name; y
  // is not dropped but stays behind w, where its own file name puts it.
  EXPECT_EQ(fieldOf(store.presetList(GmPreset::PresetType_GameFxUser,
                                     {QString::fromUtf8(field("x", 36))}),
                    "key"),
            (QStringList{"first", "other", "second"}));
}

// The missing file gives an empty item instead of being left out, so item number n of the result
// still belongs to object number n. Without that, the UUID of c would move to the place of the
// missing file.
TEST_F(PresetStore, AUuidListHasOneItemPerObject) {
  const QString user = userFolder(kGameEffectPath);
  const QString a = write(user, "a.qkpreset", "A");
  const QString c = write(user, "c.qkpreset", "C");
  const QList<QJsonObject> objects = {QJsonObject{{"path", a}},
                                      QJsonObject{{"path", user + "/missing.qkpreset"}},
                                      QJsonObject{{"path", c}}};
  const QStringList expected = {QString::fromUtf8(field("a", 36)), "",
                                QString::fromUtf8(field("c", 36))};
  EXPECT_EQ(store.uuidListFrom(objects), expected);
}

TEST_F(PresetStore, ANameIsTakenWithoutRegardToCaseButNeverByTheFileItself) {
  const QString user = userFolder(kGameEffectPath);
  const QString live = write(user, "live.qkpreset", "Live");
  const QString other = write(user, "other.qkpreset", "Other");
  struct FriendCase {
    QString path;
    QString name;
    bool pathCheck;
    bool taken;
  };
  // The flag decides whether the file at the path counts against itself: live.qkpreset asking for
  // "live" is free with true and taken with false. The path need not exist: new.qkpreset is not
  // there yet, but its folder is searched and "other" is found in another case. A folder that does
  // not exist holds no names, so nothing is taken there.
  const FriendCase cases[] = {
      {live, "live", true, false},
      {live, "live", false, true},
      {live, "LIVE", true, false},
      {other, "live", true, true},
      {other, "", true, false},
      {live, "", false, false},
      {live, "Lives", false, false},
      {user + "/new.qkpreset", "other", true, true},
      {hostFolder("~/Library/Application Support/none/x.qkpreset"), "Live", false, false},
  };
  for (const FriendCase& c : cases)
    EXPECT_EQ(store.isFriend(c.path, c.name, c.pathCheck), c.taken)
        << c.path.toStdString() << " " << c.name.toStdString() << " " << c.pathCheck;
  // An empty name with the path checked is the file's own name.
  write(user, "again.qkpreset", "Other");
  // The same question was answered with false in the table above, when other.qkpreset was the only
  // file called Other. Now again.qkpreset carries that name too.
  EXPECT_TRUE(store.isFriend(other, "", true));
}

TEST_F(PresetStore, ARenameInsideTheFileKeepsItsFileName) {
  const QString live = write(userFolder(kGameEffectPath), "live.qkpreset", "Live");
  ASSERT_TRUE(store.setFrieandName(live, "Night", true));
  EXPECT_EQ(store.friendlyName(live), "Night");
  // The file was written with the default type 2. The rename with true as its last argument has
  // left it listed as type 1.
  EXPECT_EQ(fieldOf(store.presetList(GmPreset::PresetType_GameFxUser), "type"), QStringList{"1"});
  // An empty name is refused, and so is a file that does not exist.
  EXPECT_FALSE(store.setFrieandName(live, "", false));
  EXPECT_FALSE(store.setFrieandName(live + ".missing", "Day", false));
}

TEST_F(PresetStore, ACopyIntoItsOwnFolderPutsCopyInFront) {
  const QString user = userFolder(kGameEffectPath);
  const QString live = write(user, "live.qkpreset", "Live");
  // createNewFilename only makes up a path beside the source and creates nothing. Writing the file
  // is left to copyFile, which can still refuse.
  const QString first = store.createNewFilename(live);
  EXPECT_EQ(QFileInfo(first).absolutePath(), user);
  EXPECT_TRUE(first.endsWith(".qkpreset"));
  ASSERT_TRUE(store.copyFile(live, first, false, true));
  EXPECT_EQ(store.friendlyName(first), "Copy - Live");
  // The second copy finds "Copy - Live" taken and puts the prefix in front once more; unlike an
  // import, it does not add a number.
  ASSERT_TRUE(store.copyFile(live, store.createNewFilename(live), false, true));
  QStringList names = namesIn(user);
  names.sort();
  EXPECT_EQ(names, (QStringList{"Copy - Copy - Live", "Copy - Live", "Live"}));
  // A new file name is a fresh lower-case UUID without braces.
  const QString base = QFileInfo(first).completeBaseName();
  EXPECT_FALSE(QUuid::fromString(base).isNull());
  EXPECT_EQ(base, base.toLower());
  EXPECT_EQ(base.size(), 36);
  // The copy carries the UUID of its own file name and not that of its source, so the two presets
  // stay distinct in a saved order.
  EXPECT_EQ(store.uuid(first), base);
}

TEST_F(PresetStore, ASourceWithoutNameIsCopiedUnderThePrefixAloneAndImportedNameless) {
  QTemporaryDir outside;
  const QString named = write(outside.path(), "named.qkpreset", "Named");
  const QString nameless = outside.filePath("nameless.qkpreset");
  // Copying with an empty name makes a valid preset without a name, which is different from a file
  // that cannot be read.
  ASSERT_TRUE(GmMBDFPreset::copyFile(named, nameless, "", false));
  const QString user = userFolder(kGameEffectPath);
  ASSERT_TRUE(store.copyFile(nameless, user + "/copy.qkpreset", false, true));
  EXPECT_EQ(store.friendlyName(user + "/copy.qkpreset"), "Copy - ");
  // The same source is imported twice into one folder. With a name the second import would become
  // "(1)"; without one both keep the empty name and only their file names tell them apart.
  for (int round = 0; round < 2; ++round)
    ASSERT_TRUE(
        store.copyFileToFolder(QUrl::fromLocalFile(nameless).toString(), kGameEffectPath, 1, true));
  // The empty name never collides: both imports keep it, and are listed
  // under their file names.
  QStringList names = namesIn(user);
  names.sort();
  EXPECT_EQ(names, (QStringList{"", "", "Copy - "}));
}

TEST_F(PresetStore, ANameBeyond127BytesIsNotCopiedAndFails) {
  const QString user = userFolder(kGameEffectPath);
  // The prefix "Copy - " has 7 bytes, so 121 letters make 128, one more than the limit. The
  // letters are ASCII, which makes one character one byte.
  const QString longName(121, 'n');
  const QString source = write(user, "long.qkpreset", longName);
  EXPECT_FALSE(store.copyFile(source, store.createNewFilename(source), false, true));
  // A refused copy must not leave a partial file: the source is still the only entry.
  EXPECT_EQ(entriesOf(user), QStringList{"long.qkpreset"});
  // 120 bytes and the prefix make 127: copied.
  const QString shorter = write(user, "shorter.qkpreset", QString(120, 's'));
  EXPECT_TRUE(store.copyFile(shorter, store.createNewFilename(shorter), false, true));
  // The three entries are the long source, the shorter source and the one copy that was made.
  EXPECT_EQ(entriesOf(user).size(), 3);
}

// The two name lists fill the vendor and the user folder before the import, and a name in either
// of them counts as taken.
struct ImportCase {
  const char* name;
  QStringList vendorNames;
  QStringList userNames;
  const char* imported;  // null: nothing imported
};

TEST_F(PresetStore, AnImportIsNumberedPastTheNamesOfBothFolders) {
  // Night and Night(1) to Night(98) make 99 names. With these the numbers an import tries are used
  // up, so it has to give up instead of going on to Night(99).
  QStringList ninetyNine{"Night"};
  for (int n = 1; n <= 98; ++n) ninetyNine.append(QString("Night(%1)").arg(n));
  // In the second row Night and Night(1) are taken, so the first free name is Night(2). A vendor
  // file alone is enough to push the import to Night(1). Case does not matter for the collision,
  // but the imported name keeps its own spelling: NIGHT blocks night, which becomes night(1).
  const ImportCase cases[] = {
      {"Night", {}, {}, "Night"},           {"Night", {}, {"Night", "Night(1)"}, "Night(2)"},
      {"Night", {"Night"}, {}, "Night(1)"}, {"night", {}, {"NIGHT"}, "night(1)"},
      {"Night", {}, ninetyNine, nullptr},
  };
  QTemporaryDir outside;
  for (const ImportCase& c : cases) {
    SCOPED_TRACE(c.name);
    int n = 0;
    for (const QString& name : c.vendorNames)
      write(vendorFolder(kGameEffectPath), QString("v%1.qkpreset").arg(n++), name, 1,
            "GAME EFFECT");
    for (const QString& name : c.userNames)
      write(userFolder(kGameEffectPath), QString("u%1.qkpreset").arg(n++), name, 2, "GAME EFFECT");
    const QString source = write(outside.path(), "import.qkpreset", c.name, 2, "GAME EFFECT");
    // The imported file gets a fresh UUID as its file name, which cannot be known beforehand. It
    // is found below as the one entry that this earlier listing does not contain.
    const QStringList before = entriesOf(userFolder(kGameEffectPath));
    EXPECT_EQ(
        store.copyFileToFolder(QUrl::fromLocalFile(source).toString(), kGameEffectPath, 1, true),
        c.imported != nullptr);
    const QStringList after = entriesOf(userFolder(kGameEffectPath));
    if (c.imported == nullptr) {
      EXPECT_EQ(after, before);
    } else {
      ASSERT_EQ(after.size(), before.size() + 1);
      for (const QString& file : after) {
        if (before.contains(file)) continue;
        const QString path = userFolder(kGameEffectPath) + "/" + file;
        EXPECT_EQ(store.friendlyName(path), c.imported);
        // The UUID inside the imported file has to agree with its file name, the same rule that
        // copies follow.
        EXPECT_EQ(store.uuid(path), QFileInfo(file).completeBaseName());
      }
    }
    // The vendor folder is only searched for names: an import into the user folder must not add to
    // it, whether it succeeds or fails.
    EXPECT_EQ(entriesOf(vendorFolder(kGameEffectPath)).size(), c.vendorNames.size());
    // Both trees are removed because each case counts on folders that hold its own names only. A
    // Night left over from one case would shift the numbers of the next.
    QDir(hostFolder("/Library/Application Support/Velmor")).removeRecursively();
    QDir(hostFolder("~/Library/Application Support/Velmor")).removeRecursively();
  }
}

TEST_F(PresetStore, AnImportRefusesWhatIsNoLocalFileAndUnknownFolders) {
  QTemporaryDir outside;
  const QString source = write(outside.path(), "import.qkpreset", "Night", 2, "GAME EFFECT");
  const QString url = QUrl::fromLocalFile(source).toString();
  // The source has to come as a local file URL: a bare path is refused although the file exists,
  // and so is a web address.
  EXPECT_FALSE(store.copyFileToFolder(source, kGameEffectPath, 1, true));
  EXPECT_FALSE(store.copyFileToFolder("http://host/import.qkpreset", kGameEffectPath, 1, true));
  // These two values lie on either side of the folder types 0, 1 and 2, which are accepted in this
  // file.
  for (int dirType : {3, -1}) EXPECT_FALSE(store.copyFileToFolder(url, kGameEffectPath, dirType));
  // The refusals must come before any folder is made, so neither the user's nor the vendor's tree
  // may exist by now.
  EXPECT_FALSE(QFileInfo::exists(hostFolder("~/Library/Application Support/Velmor")));
  EXPECT_FALSE(QFileInfo::exists(hostFolder("/Library/Application Support/Velmor")));
  EXPECT_EQ(entriesOf(outside.path()), QStringList{"import.qkpreset"});
  // dirType 0 imports into the vendor folder, without a second folder.
  EXPECT_TRUE(store.copyFileToFolder(url, kGameEffectPath, 0, false));
  // With false as the last argument the import gets the prefix of a copy; with true, as further
  // down, it keeps the name Night.
  EXPECT_EQ(namesIn(vendorFolder(kGameEffectPath)), QStringList{"Copy - Night"});
  // dirType 2 imports into the path itself.
  const QString folder = outside.filePath("chosen");
  // The chosen folder does not exist yet, so the import has to create it.
  EXPECT_TRUE(store.copyFileToFolder(url, folder, 2, true));
  EXPECT_EQ(namesIn(folder), QStringList{"Night"});
}

// Every file and folder below the root, by its path there.
QStringList treeOf(const QString& root) {
  QStringList paths;
  // Hidden entries are included so that a leftover dot file shows up, and folders are listed as
  // well, so an empty one left behind counts too. A root that does not exist gives an empty list.
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) paths.append(it.next().mid(root.size()));
  // The iterator promises no order, so two listings can only be compared once they are sorted.
  paths.sort();
  return paths;
}

// The source is first written as a whole preset with sourceName. When damage is not empty, it then
// replaces all of the file's bytes, including that name.
struct GiveUpCase {
  const char* what;
  std::function<bool(GmPreset&, const QString& source)> copy;
  QString sourceName;
  QByteArray damage;  // the source's bytes instead of a whole file; empty: none
};

TEST_F(PresetStore, ACopyOrImportThatGivesUpAnswersFalseAndAddsNothing) {
  QStringList allNumbers{"Night"};
  for (int n = 1; n <= 98; ++n) allNumbers.append(QString("Night(%1)").arg(n));
  // This fills only the user's game effect folder, so only the case that imports there meets the
  // taken names. The others aim at the mic effect and monitor EQ folders.
  for (const QString& name : allNumbers)
    write(userFolder(kGameEffectPath), name + ".qkpreset", name, 2, "GAME EFFECT");
  // Two kinds of damaged source are made from this one file: one lacks the 48 bytes that start at
  // "#PRESET DATA", the other keeps the first 300 bytes only.
  const QByteArray whole = presetFile("Night", "device bytes", "GAME EFFECT");
  // Without its chunk list, which a copy keeps.
  const QByteArray noChunkList =
      whole.left(whole.indexOf("#PRESET DATA")) + whole.mid(whole.indexOf("#PRESET DATA") + 48);
  // No file has been written to the mic effect folder, so even a folder created before the import
  // gave up would show in the comparison of the trees.
  const auto import = [](GmPreset& store, const QString& source) {
    return store.copyFileToFolder(QUrl::fromLocalFile(source).toString(), kMicEffectPath, 1, true);
  };
  const auto copyIntoNewFolder = [](GmPreset& store, const QString& source) {
    return store.copyFile(source, store.createVenderNewFilename(source, kMonitorEqPath), false,
                          true);
  };
  // The copy adds the 7 bytes of its prefix, so a name of 121 letters already makes 128. The
  // import keeps the name as it is and needs 128 letters to pass the same limit.
  const GiveUpCase cases[] = {
      {"a copy whose name passes 127 bytes", copyIntoNewFolder, QString(121, 'n'), {}},
      {"an import whose name passes 127 bytes", import, QString(128, 'n'), {}},
      {"an import with all 98 numbers taken",
       [](GmPreset& store, const QString& source) {
         return store.copyFileToFolder(QUrl::fromLocalFile(source).toString(), kGameEffectPath, 1,
                                       true);
       },
       "Night",
       {}},
      {"a copy of a source without chunk list", copyIntoNewFolder, "Night", noChunkList},
      {"an import of a source without chunk list", import, "Night", noChunkList},
      {"an import of a cut source", import, "Night", whole.left(300)},
      {"an import of a source that is no preset", import, "Night", "not a preset"},
  };
  QTemporaryDir outside;
  // Both trees are looked at together, so a file that lands in the wrong one is noticed as well.
  const auto trees = [] {
    return treeOf(hostFolder("/Library/Application Support/Velmor")) +
           treeOf(hostFolder("~/Library/Application Support/Velmor"));
  };
  for (const GiveUpCase& c : cases) {
    SCOPED_TRACE(c.what);
    const QString source = write(outside.path(), "source.qkpreset", c.sourceName, 2, "GAME EFFECT");
    if (!c.damage.isEmpty()) {
      ASSERT_TRUE(writeFile(source, c.damage));
    }
    const QStringList before = trees();
    EXPECT_FALSE(c.copy(store, source));
    EXPECT_EQ(trees(), before);
    // Removing the source clears the way for the next case and also shows that the failed copy
    // left it in place.
    ASSERT_TRUE(QFile::remove(source));
  }
}

TEST_F(PresetStore, AVendorFileIsCopiedIntoTheUserFolderOfItsCategory) {
  const QString vendor = write(vendorFolder(kGameEffectPath), "v.qkpreset", "Arena", 1);
  // The target lies in the user's folder of the given category, not beside the vendor file as
  // createNewFilename would have it.
  const QString target = store.createVenderNewFilename(vendor, kGameEffectPath);
  EXPECT_EQ(QFileInfo(target).absolutePath(), userFolder(kGameEffectPath));
  ASSERT_TRUE(store.copyFile(vendor, target, false, true));
  EXPECT_EQ(fieldOf(store.presetList(GmPreset::PresetType_GameFxUser), "key"),
            QStringList{"Copy - Arena"});
  // The vendor file was written with type 1, but its copy is listed as type 2.
  EXPECT_EQ(fieldOf(store.presetList(GmPreset::PresetType_GameFxUser), "type"), QStringList{"2"});
}

TEST_F(PresetStore, RenamingGivesTheFileItsUuidAndDeletingRemovesIt) {
  const QString user = userFolder(kMonitorEqPath);
  const QString old = write(user, "old.qkpreset", "Old", 2, "MONITOR EQ");
  // renameFile takes the UUID without a suffix and changes two things together: the file name, to
  // which it adds .qkpreset, and the field inside the file.
  ASSERT_TRUE(store.renameFile(old, "typed-uuid"));
  EXPECT_EQ(entriesOf(user), QStringList{"typed-uuid.qkpreset"});
  EXPECT_EQ(store.uuid(user + "/typed-uuid.qkpreset").toUtf8(), field("typed-uuid", 36));
  // Its own name again: the file stays where it is, whole.
  EXPECT_TRUE(store.renameFile(user + "/typed-uuid.qkpreset", "typed-uuid"));
  EXPECT_EQ(entriesOf(user), QStringList{"typed-uuid.qkpreset"});
  EXPECT_EQ(store.friendlyName(user + "/typed-uuid.qkpreset"), "Old");
  // A UUID that names another folder is refused.
  for (const char* uuid : {"../escaped", "sub/x", "..", ".", ""})
    EXPECT_FALSE(store.renameFile(user + "/typed-uuid.qkpreset", uuid)) << uuid;
  EXPECT_EQ(entriesOf(user), QStringList{"typed-uuid.qkpreset"});
  // This looks one level up. Had "../escaped" been followed, the file would now lie beside the
  // category folder.
  EXPECT_EQ(entriesOf(userFolder("/Velmor/QK/Presets")), QStringList{"01 Monitor EQ"});
  EXPECT_TRUE(store.deleteFile(user + "/typed-uuid.qkpreset"));
  // The first call has removed the file, so deleting it again is answered with false.
  EXPECT_FALSE(store.deleteFile(user + "/typed-uuid.qkpreset"));
  EXPECT_TRUE(entriesOf(user).isEmpty());
}

}  // namespace
}  // namespace apptest
