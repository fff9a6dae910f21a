// One model's key tables, all constant: the texts that carry the model name or
// the maker's prefix are joined at compile time, so loading runs no code.

#include <ModelConfig.h>
#include <ModelLib/ModelInfoTables.h>

#include <initializer_list>
#include <string_view>

namespace {

// Wrapping the array in a struct lets the consteval functions return it by value. The zero fill
// supplies the terminator, so a text can have at most 63 characters.
struct FixedText {
  char text[64]{};
};

// Copies the parts one after another. A .text argument becomes a string_view that ends at its
// first zero, so the padding of an earlier join is not copied into the next one.
consteval FixedText join(std::initializer_list<std::string_view> parts) {
  FixedText out;
  size_t length = 0;
  for (std::string_view part : parts) {
    for (char c : part) {
      // Keeps the last byte zero. Reaching the throw during constant evaluation is a compile
      // error, so a name that is too long stops the build and is never cut short.
      if (length + 1 >= sizeof out.text) throw "text too long";
      out.text[length++] = c;
    }
  }
  return out;
}

// Changes ASCII A to Z only; digits, dots and the zero padding pass through unchanged.
consteval FixedText lowerCase(FixedText text) {
  for (char& c : text.text) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return text;
}

constexpr std::string_view kModel = model_config::kModelName;
constexpr FixedText kLowerModel = lowerCase(join({kModel}));
// For the QK10 model this gives "com.velmor.qk10". The names below build on it, so each must be
// defined after it; the shared memory name, for example, becomes "/com.velmor.qk10.pid_sh".
constexpr FixedText kNamePrefix = join({model_config::kMakerPrefix, ".", kLowerModel.text});
constexpr FixedText kMutexName = join({kNamePrefix.text, ".async"});
constexpr FixedText kEventName = join({kNamePrefix.text, ".event"});
constexpr FixedText kAsyncEventName = join({kNamePrefix.text, ".asyncevt"});
constexpr FixedText kSharedMemoryName = join({"/", kNamePrefix.text, ".pid_sh"});
constexpr FixedText kSharedMutexName = join({"/", kNamePrefix.text, ".shmutx"});
constexpr FixedText kDriverModel = join({"Quenhardt ", kModel});
constexpr FixedText kInput1 = join({kModel, " Input 1"});
constexpr FixedText kInput2 = join({kModel, " Input 2"});
constexpr FixedText kMixL = join({kModel, " Mix L"});
constexpr FixedText kMixR = join({kModel, " Mix R"});

// The tables keep pointers to these arrays and to the joined texts, so both need static storage:
// that makes their addresses compile-time constants and valid for as long as the plug-in is
// loaded.
constexpr const char* kModelNames[] = {model_config::kModelName};
constexpr const char* kSeriesNames[] = {"QK"};
constexpr const char* kMutexNames[] = {kMutexName.text};
constexpr const char* kEventNames[] = {kEventName.text};
constexpr const char* kAsyncEventNames[] = {kAsyncEventName.text};
constexpr const char* kSharedMemoryNames[] = {kSharedMemoryName.text};
constexpr const char* kSharedMutexNames[] = {kSharedMutexName.text};
constexpr const char* kAttrKeys[] = {model_config::kAttrKey};
constexpr const char* kDriverNames[] = {"Velmor Quenhardt USB ASIO", kDriverModel.text};
constexpr const char* kInputNames[] = {kInput1.text, kInput2.text};
constexpr const char* kPlaybackNames[] = {kMixL.text, kMixR.text};
constexpr const char* kMixBusNames[] = {"Mix 1"};
constexpr const char* kOutputNames[] = {"LINE OUTPUT 1", "LINE OUTPUT 2"};
constexpr const char* kHeadphoneNames[] = {"HEADPHONES"};
constexpr const char* kInsertEffectNames[] = {"Brisane", "Tarvelle - CLEAN", "Tarvelle - CRUNCH",
                                              "Tarvelle - LEAD", "Tarvelle - DRIVE"};
constexpr const char* kReverbNames[] = {"Halora Hall", "Halora Room", "Halora Plate"};
constexpr const char* kEditorPaths[] = {"/Applications/Trivoxa_TK-X.app"};

// Takes the count from the array's type, so adding a text to a list above updates its entry
// without a second edit.
template <size_t N>
constexpr ModelStrSpec strings(const char* key, const char* const (&texts)[N]) {
  return {key, texts, uint16_t(N)};
}

// Gives each distinct list of values its own static array. Entries with the same list share one,
// as the numbers<1> entries do, so a values pointer does not identify an entry.
template <uint16_t... V>
constexpr uint16_t kValues[] = {V...};

// The count is the number of template arguments: numbers<2, 2> yields two values, and the six
// rates of sys_samplingrate yield a count of 6.
template <uint16_t... V>
constexpr ModelNumSpec numbers(const char* key) {
  return {key, kValues<V...>, uint16_t(sizeof...(V))};
}

// Entry i takes key i, id i and a count of 1, so a parameter's table position equals its id. The
// order of kParameterKeys therefore decides the ids, and moving a key there renumbers parameters.
constexpr std::array<ModelPrmKey, kParameterKeyCount> parameterKeys() {
  std::array<ModelPrmKey, kParameterKeyCount> keys{};
  for (uint16_t i = 0; i < kParameterKeyCount; ++i) keys[i] = {kParameterKeys[i], i, 1};
  return keys;
}

}  // namespace

// An entry's place here is the index that GetStrSpecIndex returns. The list must hold exactly
// kStrSpecCount entries: one too many does not compile, but a missing one leaves a null key at the
// end, which findKey would pass to strcmp. The same holds for g_specs and kNumSpecCount.
constexpr std::array<ModelStrSpec, kStrSpecCount> g_strings = {
    strings("str_mdl_name", kModelNames),
    strings("str_mdlseries_name", kSeriesNames),
    strings("str_mutex_name", kMutexNames),
    strings("str_event_name", kEventNames),
    strings("str_asyncevnt_name", kAsyncEventNames),
    strings("str_shrdmm_name", kSharedMemoryNames),
    strings("str_shardmmmutx_name", kSharedMutexNames),
    strings("str_attr_key", kAttrKeys),
    strings("str_driver_name", kDriverNames),
    strings("str_inprt_name", kInputNames),
    strings("str_plybkprt_name", kPlaybackNames),
    strings("str_mxbus_name", kMixBusNames),
    strings("str_outprt_name", kOutputNames),
    strings("str_headphns_name", kHeadphoneNames),
    strings("str_insfx_name", kInsertEffectNames),
    strings("str_revfx_name", kReverbNames),
    strings("str_editor_path", kEditorPaths),
};

// The meter range is stored as unsigned 16-bit numbers: -1210 reads 64326.
constexpr std::array<ModelNumSpec, kNumSpecCount> g_specs = {
    numbers<2>("spc_sys_cnt_inprt"),
    numbers<2>("spc_sys_cnt_plybkprt"),
    numbers<1>("spc_sys_cnt_mixbus"),
    numbers<1>("spc_sys_cnt_fxbus"),
    numbers<2>("spc_sys_cnt_outprt"),
    numbers<1>("spc_sys_cnt_headpones"),
    numbers<1, 1>("inpt_is_anlg"),
    numbers<0, 0>("inpt_is_dgtl"),
    numbers<1, 1>("inpt_hs_hpf"),
    numbers<1, 1>("inpt_hs_phs"),
    numbers<1, 1>("inpt_hs_hp48v"),
    numbers<1, 1>("inpt_is_aadm"),
    numbers<2, 2>("inpt_cnt_fxslot"),
    numbers<1, 1, 0, 0>("plybk_is_mxbs"),
    numbers<0, 0, 1, 1>("plybk_is_fxbs"),
    numbers<1, 1, 0, 0>("plybk_is_aadm"),
    numbers<1, 1>("outpt_is_anlg"),
    numbers<0, 0>("outpt_is_dgtl"),
    numbers<1>("fxbus_cnt_fxslot"),
    numbers<1>("sys_hs_loopback"),
    numbers<441, 480, 882, 960, 1764, 1920>("sys_samplingrate"),
    numbers<2>("inpt_unit_hp48v"),
    numbers<1>("mixbus_is_stereo"),
    numbers<1>("fxbus_is_stereo"),
    numbers<uint16_t(-1210), 8191>("sys_meter_rng"),
    numbers<0>("sys_is_mtrx_full"),
    numbers<1>("sys_is_mtrx_crosstie"),
    numbers<1>("sys_is_hp1_patch_fixed"),
    numbers<1>("mixbus_is_output_fixed"),
    numbers<1>("plybk_is_streo_fixed"),
    numbers<1>("plybk_adjust_lvlprm"),
    numbers<1>("inpt_phantom_is_stereo"),
};

// The extern declaration in the included header gives this constexpr table external linkage, which
// ModelInfo.cpp needs to link against it.
constexpr std::array<ModelPrmKey, kParameterKeyCount> g_prmids = parameterKeys();
