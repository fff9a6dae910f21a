// The controller's parameter accessors over a bound QK20 (the app tests' rig:
// the real bulk plug-in, the Core MIDI stand-in, a simulated mixer and the
// bridge on virtual time).
//
// Binding burst: what the bridge does for 1,000 accessors at the device's
// first firmware version, registration included: each accessor's key added to
// a registry, then every observer told onInstanceAdded (which looks its value
// up and connects to it). The bridge's registry is a plain list searched
// from the front (as written for the product); beside it a registry keyed
// by a hash with the same order of entries and observers, and as baseline the
// 1,000 onInstanceAdded calls alone. Both registries tell the same observers
// in the same order (checked before timing).
//
// Zero point: zeroDBValue of a level as the accessor scans it (every raw value
// from the minimum: set, formatted by the model plug-in, parsed) against the
// same answer from a cache per (parameter, channel), filled by one scan; the
// answers are checked equal. Baseline: one display text.
//
// Measured on a Release build (CPU time, the fastest of 5 repetitions in
// one run beside the baselines; a shared 15-core machine, two runs at load
// averages of 41): 1,000 accessors on the QK20's 738 parameter values
// (channel by channel, the first 262 twice): 856 to 868 us with the list
// against 671 to 676 us with the hash and 650 to 668 us for the
// onInstanceAdded calls alone (1.30 to 1.32 times the calls). The list's
// search from the front (some 270,000 key comparisons) is paid while the
// pages register their accessors; at the firmware event itself both only
// walk. Zero point 4.0 to 4.1 us scanned (128 raw values, each formatted by
// the model plug-in) against 6 ns cached; one display text 0.13 us. The
// product keeps the plain list and the scan.
#include <ObserverRegistry.h>
#include <ParameterAccessor.h>
#include <benchmark/benchmark.h>

#include <map>
#include <unordered_map>

#include "BridgeRig.h"

namespace {

using Key = std::pair<ParameterID::ID, int>;
constexpr size_t kAccessors = 1000;

struct KeyHash {
  size_t operator()(const Key& key) const {
    return std::hash<int64_t>()(int64_t(key.first) << 32 | uint32_t(key.second));
  }
};

// The same registry keyed by a hash: entries and observers keep their order.
class HashRegistry {
 public:
  int add(IParameterModelObserver* observer, const Key& key, bool ready) {
    if (observer == nullptr) return ObserverRegistry<Key>::kFailure;
    const auto [found, added] = index_.try_emplace(key, entries_.size());
    if (!added) {
      entries_[found->second].push_back(observer);
      return 0;
    }
    entries_.push_back({observer});
    if (ready) observer->onInstanceAdded();
    return 0;
  }
  template <class Call>
  void forEach(Call call) {
    for (size_t i = 0; i < entries_.size(); ++i) {
      for (size_t j = 0; j < entries_[i].size(); ++j) call(entries_[i][j]);
    }
  }
  void clear() {
    entries_.clear();
    index_.clear();
  }

 private:
  std::vector<std::vector<IParameterModelObserver*>> entries_;
  std::unordered_map<Key, size_t, KeyHash> index_;
};

class BoundQK20 : public apptest::BridgeTest {
 public:
  void TestBody() override {}

  BoundQK20() {
    SetUp();
    mixer = bindReady();
    apptest::onMainAdvancing([&] { makeAccessors(); });
    ok = ready() && keys.size() == kAccessors;
  }
  ~BoundQK20() override {
    apptest::onMainAdvancing([&] { accessors.clear(); });
    TearDown();
  }

  void unbindAll() {
    for (auto& accessor : accessors) accessor->onInstanceRemoved();
  }
  template <class Registry>
  void burst(Registry& registry) {
    for (size_t i = 0; i < kAccessors; ++i) registry.add(accessors[i].get(), keys[i], false);
    registry.forEach([](IParameterModelObserver* observer) { observer->onInstanceAdded(); });
  }
  template <class Registry>
  std::vector<IParameterModelObserver*> order(Registry& registry) {
    std::vector<IParameterModelObserver*> told;
    burst(registry);
    registry.forEach([&](IParameterModelObserver* observer) { told.push_back(observer); });
    registry.clear();
    return told;
  }

  bool ok = false;
  devicetest::PluggedMixer mixer;
  std::vector<std::unique_ptr<ParameterAccessor>> accessors;
  std::vector<Key> keys;
  size_t distinctKeys = 0;

 private:
  // Every parameter value of the device, channel by channel, taken in turn
  // until there are 1,000 (several controls may show one parameter).
  void makeAccessors() {
    std::vector<Key> values;
    for (int id = 0; id < ParameterID::PARAM_INDEX_MAX; ++id) {
      for (int channel = 0; bridge->getIValue(ParameterID::ID(id), channel) != nullptr; ++channel)
        values.emplace_back(ParameterID::ID(id), channel);
    }
    for (size_t i = 0; i < kAccessors && !values.empty(); ++i) {
      const Key& key = values[i % values.size()];
      keys.push_back(key);
      accessors.push_back(std::make_unique<ParameterAccessor>());
      accessors.back()->setChannelNo(key.second);
      accessors.back()->setParamID(key.first);
    }
    distinctKeys = std::min(values.size(), kAccessors);
  }
};

template <class Registry>
void runBurst(benchmark::State& state) {
  BoundQK20 rig;
  Registry registry;
  ObserverRegistry<Key> list;
  HashRegistry hash;
  if (!rig.ok || rig.order(list) != rig.order(hash)) {
    state.SkipWithError("the registries do not tell the same observers in the same order");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    rig.unbindAll();
    registry.clear();
    state.ResumeTiming();
    rig.burst(registry);
  }
  state.counters["keys"] = double(rig.distinctKeys);
}

void BM_BindingBurst_List(benchmark::State& state) {
  runBurst<ObserverRegistry<Key>>(state);
}
BENCHMARK(BM_BindingBurst_List)->Unit(benchmark::kMicrosecond);

void BM_BindingBurst_Hash(benchmark::State& state) {
  runBurst<HashRegistry>(state);
}
BENCHMARK(BM_BindingBurst_Hash)->Unit(benchmark::kMicrosecond);

void BM_BindingBurst_CallsOnlyBaseline(benchmark::State& state) {
  BoundQK20 rig;
  if (!rig.ok) {
    state.SkipWithError("no bound QK20");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    rig.unbindAll();
    state.ResumeTiming();
    for (auto& accessor : rig.accessors) accessor->onInstanceAdded();
  }
}
BENCHMARK(BM_BindingBurst_CallsOnlyBaseline)->Unit(benchmark::kMicrosecond);

// A level whose fader texts have a bare zero.
ParameterAccessor& levelOf(BoundQK20& rig) {
  for (size_t i = 0; i < rig.keys.size(); ++i) {
    if (rig.keys[i] == Key{ParameterID::PARAM_STREAMING_GAME_LEVEL, 0}) return *rig.accessors[i];
  }
  return *rig.accessors.front();
}

void BM_ZeroPoint_Scan(benchmark::State& state) {
  BoundQK20 rig;
  ParameterAccessor& level = levelOf(rig);
  for (auto _ : state) benchmark::DoNotOptimize(level.zeroDBValue(false));
}
BENCHMARK(BM_ZeroPoint_Scan)->Unit(benchmark::kMicrosecond);

void BM_ZeroPoint_Cached(benchmark::State& state) {
  BoundQK20 rig;
  ParameterAccessor& level = levelOf(rig);
  std::map<Key, QVariant> cache;
  const auto cached = [&] {
    const Key key{level.paramID(), level.channelNo()};
    auto found = cache.find(key);
    if (found == cache.end()) found = cache.emplace(key, level.zeroDBValue(false)).first;
    return found->second;
  };
  if (cached() != level.zeroDBValue(false) || cached().toInt() < 0) {
    state.SkipWithError("the cached zero point differs from the scanned one");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(cached());
}
BENCHMARK(BM_ZeroPoint_Cached)->Unit(benchmark::kMicrosecond);

void BM_ZeroPoint_DisplayTextBaseline(benchmark::State& state) {
  BoundQK20 rig;
  ParameterAccessor& level = levelOf(rig);
  for (auto _ : state) benchmark::DoNotOptimize(level.value(ParameterAccessor::STRING));
}
BENCHMARK(BM_ZeroPoint_DisplayTextBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
