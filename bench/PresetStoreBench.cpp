// The preset store's refresh of a category list over 50, 100 and 500 user
// presets of one folder (the app tests' rig: the simulated root, the bridge
// the file writers need), with a full saved order in the reverse of the
// listing order, the order a user's sorting leaves at worst.
//
// Saved order: the walk that reads each pool entry's stored UUID anew for
// every saved UUID (one file open per comparison, quadratic) against the
// store's presetList, which reads each entry's UUID once per call. Baseline:
// the listing alone (two reads per file: attribute, name).
//
// Grid lookups: what a preset grid does after a refresh, by the mixer's
// preset name and UUID (existFriendName, friendName, selectLoadPreset): one
// file open per element and lookup, against the names and UUIDs read once
// for the refresh and looked up in memory.
//
// File reads: a file's attribute, name and UUID read with one findChunk each
// (every read opens the file and scans its blocks from the start) against
// one open and one pass over the blocks. Baseline: the file read whole.
//
// Every pair's results are checked equal before timing.
//
// Figures (Release build without sanitizers, CPU time, the fastest of 5
// repetitions in one run; a shared 15-core machine, two runs at load
// averages of 38 and 42; N presets, ms per refresh or per set of lookups):
//   saved order      N=50   literal 11.7-12.6, store 1.55-1.68, listing alone 1.36-1.54
//                    N=100  literal 44.8-45.6, store 4.07-4.29, listing alone 2.66-2.83
//                    N=500  literal 1151-1290, store 17.0-19.2, listing alone 11.7-12.8
//   grid lookups     N=50   per element 1.38-1.45, read once 0.89-1.10
//                    N=100  per element 2.87-2.92, read once 1.86-2.25
//                    N=500  per element 15.7-16.0, read once 10.3-11.6
//   file reads (100) findChunk rescan 2.79-3.22, one pass 1.15-1.19, file read whole 0.67-0.72
// The literal walk comes near the 50 ms a refresh may take at 100 presets
// (and passed it in earlier runs) and grows with the square of the list,
// so the store reads each UUID once per call. The grid's lookups and the
// readers' rescans stay well inside the budget at the sizes the grids hold
// and are kept as they are.
#include <GmMBDF.h>
#include <benchmark/benchmark.h>

#include <QFile>

#include "PresetRig.h"

namespace {

using apptest::kGameEffectPath;

class UserPresets : public apptest::PresetStoreTest {
 public:
  void TestBody() override {}

  explicit UserPresets(int count) {
    SetUp();
    startBridge();
    const QString folder = apptest::userFolder(kGameEffectPath);
    for (int i = 0; i < count; ++i)
      write(folder, GmPreset::createUUID() + ".qkpreset", QString("Preset %1").arg(i), 2,
            "GAME EFFECT");
    listing = store._userPresetList(kGameEffectPath, PresetFilter);
    for (const QVariant& entry : listing)
      savedOrder.prepend(store.uuid(entry.toMap().value("path").toString()));
    ok = listing.size() == count;
  }
  ~UserPresets() override { TearDown(); }

  // The saved order as written for the product: each saved UUID walks the
  // pool from its start, reading every entry's UUID from its file.
  QList<QVariant> literalPresetList() {
    QList<QVariant> pool = store._userPresetList(kGameEffectPath, PresetFilter);
    QList<QVariant> result;
    for (const QString& saved : savedOrder) {
      for (qsizetype i = 0; i < pool.size(); ++i) {
        if (store.uuid(pool[i].toMap().value("path").toString()) == saved) {
          result.append(pool.takeAt(i));
          break;
        }
      }
    }
    return result + pool;
  }
  QList<QVariant> storePresetList() {
    return store.presetList(GmPreset::PresetType_GameFxUser, savedOrder);
  }

  using apptest::PresetStoreTest::store;
  bool ok = false;
  QList<QVariant> listing;
  QStringList savedOrder;
};

QString pathOf(const QVariant& entry) {
  return entry.toMap().value("path").toString();
}

// The three grid lookups, one file open per element each.
struct GridAnswers {
  bool exists = false;
  QString key;
  int selected = -1;
  bool operator==(const GridAnswers&) const = default;
};

GridAnswers lookUpInFiles(GmPreset& store, const QList<QVariant>& grid, const QString& name,
                          const QString& uuid) {
  GridAnswers answers;
  for (const QVariant& entry : grid)
    if (store.friendlyName(pathOf(entry)) == name) {
      answers.exists = true;
      break;
    }
  for (const QVariant& entry : grid)
    if (store.uuid(pathOf(entry)) == uuid) {
      answers.key = entry.toMap().value("key").toString();
      break;
    }
  for (qsizetype i = 0; i < grid.size(); ++i)
    if (store.friendlyName(pathOf(grid[i])) == name) {
      answers.selected = int(i);
      break;
    }
  return answers;
}

// The same from the names and UUIDs read once for the refresh.
GridAnswers lookUpInMemory(GmPreset& store, const QList<QVariant>& grid, const QString& name,
                           const QString& uuid) {
  QStringList names;
  QStringList uuids;
  for (const QVariant& entry : grid) {
    names.append(store.friendlyName(pathOf(entry)));
    uuids.append(store.uuid(pathOf(entry)));
  }
  GridAnswers answers;
  answers.selected = int(names.indexOf(name));
  answers.exists = answers.selected >= 0;
  const qsizetype found = uuids.indexOf(uuid);
  if (found >= 0) answers.key = grid[found].toMap().value("key").toString();
  return answers;
}

struct FileFacts {
  char attribute = 0;
  QString name;
  QString uuid;
  bool operator==(const FileFacts&) const = default;
};

FileFacts factsByFindChunk(const QString& path) {
  FileFacts facts;
  GmMBDFPreset::friendNameAttribute(path, facts.attribute);
  GmMBDFPreset::friendlyName(path, facts.name, false);
  GmMBDFPreset::uuid(path, facts.uuid);
  return facts;
}

// One open, one pass over the blocks.
FileFacts factsInOnePass(const QString& path) {
  FileFacts facts;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return facts;
  for (QByteArray block = GmMBDF::chunkBlock(file); !block.isEmpty();
       block = GmMBDF::chunkBlock(file)) {
    const QByteArray tag = block.left(GmMBDF::kTag1Size);
    const QByteArray data = block.mid(GmMBDF::kHeaderSize);
    if (tag.startsWith("#VELMOR MBDF") && data.size() >= 81) {
      facts.uuid = QString::fromUtf8(data.mid(80, 36));
    } else if (tag.startsWith("#PRESET INFO") && data.size() >= 81) {
      facts.attribute = data[80];
      const QByteArray name = data.mid(81);
      const qsizetype end = name.indexOf('\0');
      facts.name = QString::fromUtf8(end < 0 ? name : name.left(end));
    }
  }
  return facts;
}

void BM_PresetList_LiteralWalk(benchmark::State& state) {
  UserPresets rig(int(state.range(0)));
  if (!rig.ok || rig.literalPresetList() != rig.storePresetList()) {
    state.SkipWithError("the literal walk and the store list differently");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(rig.literalPresetList());
}
BENCHMARK(BM_PresetList_LiteralWalk)->Arg(50)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_PresetList_Store(benchmark::State& state) {
  UserPresets rig(int(state.range(0)));
  const QList<QVariant> list = rig.storePresetList();
  if (!rig.ok || list.size() != rig.listing.size() ||
      rig.store.uuid(pathOf(list.first())) != rig.savedOrder.first()) {
    state.SkipWithError("the store did not follow the saved order");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(rig.storePresetList());
}
BENCHMARK(BM_PresetList_Store)->Arg(50)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_PresetList_ListingBaseline(benchmark::State& state) {
  UserPresets rig(int(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(rig.store._userPresetList(kGameEffectPath, PresetFilter));
}
BENCHMARK(BM_PresetList_ListingBaseline)
    ->Arg(50)
    ->Arg(100)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond);

// The mixer's preset is the last of the grid: every lookup walks it whole.
template <class LookUp>
void gridLookups(benchmark::State& state, LookUp lookUp) {
  UserPresets rig(int(state.range(0)));
  const QList<QVariant> grid = rig.storePresetList();
  const QString name = rig.store.friendlyName(pathOf(grid.last()));
  const QString uuid = rig.store.uuid(pathOf(grid.last()));
  const GridAnswers expected = lookUpInFiles(rig.store, grid, name, uuid);
  if (!rig.ok || !expected.exists || expected.selected != int(grid.size() - 1) ||
      lookUpInMemory(rig.store, grid, name, uuid) != expected) {
    state.SkipWithError("the lookups answer differently");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(lookUp(rig.store, grid, name, uuid));
}

void BM_GridLookups_FileOpenPerElement(benchmark::State& state) {
  gridLookups(state, lookUpInFiles);
}
BENCHMARK(BM_GridLookups_FileOpenPerElement)
    ->Arg(50)
    ->Arg(100)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond);

void BM_GridLookups_ReadOnceThenInMemory(benchmark::State& state) {
  gridLookups(state, lookUpInMemory);
}
BENCHMARK(BM_GridLookups_ReadOnceThenInMemory)
    ->Arg(50)
    ->Arg(100)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond);

// Every file of a 100-preset folder read for its attribute, name and UUID.
template <class Read>
void fileReads(benchmark::State& state, Read read) {
  UserPresets rig(100);
  QStringList paths;
  for (const QVariant& entry : rig.listing) paths.append(pathOf(entry));
  for (const QString& path : paths) {
    const FileFacts facts = factsByFindChunk(path);
    if (!rig.ok || facts.attribute != 2 || facts.name.isEmpty() || facts != factsInOnePass(path)) {
      state.SkipWithError("the one-pass read differs from the readers");
      return;
    }
  }
  for (auto _ : state)
    for (const QString& path : paths) benchmark::DoNotOptimize(read(path));
}

void BM_FileReads_FindChunkRescan(benchmark::State& state) {
  fileReads(state, factsByFindChunk);
}
BENCHMARK(BM_FileReads_FindChunkRescan)->Unit(benchmark::kMillisecond);

void BM_FileReads_OnePass(benchmark::State& state) {
  fileReads(state, factsInOnePass);
}
BENCHMARK(BM_FileReads_OnePass)->Unit(benchmark::kMillisecond);

void BM_FileReads_ReadWholeBaseline(benchmark::State& state) {
  fileReads(state, [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  });
}
BENCHMARK(BM_FileReads_ReadWholeBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
