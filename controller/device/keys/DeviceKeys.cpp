/*
 * Defines the key tables, in which a key's position is its index. The parameter and meter tables
 * are copied from the model library by lambdas evaluated at compile time; the other four are
 * written out here. constinit guarantees that every table is ready before any dynamic initializer
 * runs.
 */
#include "DeviceKeys.h"

#include <ModelLib/ModelMeterKeys.h>
#include <ModelLib/SmdParameterKeys.h>

#include <cstddef>

// The copy loops below run to the enum's maximum. With fewer source keys they would read past the
// end, and with more the surplus would be dropped silently.
static_assert(kParameterKeyCount == PRM_INDEX_MAX, "one parameter key per parameter index");
static_assert(kMeterKeyCount == METER_INDEX_MAX, "one meter key per meter index");

// keys{} makes all 376 entries null and the loop fills 0 to 374, so entry 375 remains as the end
// mark.
constinit const std::array<const char*, PRM_INDEX_MAX + 1> g_prmKeys = [] {
  std::array<const char*, PRM_INDEX_MAX + 1> keys{};
  for (int i = 0; i < PRM_INDEX_MAX; ++i) keys[std::size_t(i)] = kParameterKeys[i];
  return keys;
}();

// All 6 entries are filled and no null follows, so a walk has to stop at METER_INDEX_MAX.
constinit const std::array<const char*, METER_INDEX_MAX> g_meterKeys = [] {
  std::array<const char*, METER_INDEX_MAX> keys{};
  for (int i = 0; i < METER_INDEX_MAX; ++i) keys[std::size_t(i)] = g_meterids[i].key;
  return keys;
}();

// The enum fixes the size at 16: an extra string would not compile, but a missing one would leave
// a null at the end.
constinit const std::array<const char*, STRSPEC_INDEX_MAX> g_stringSpecKeys = {
    "str_mdl_name",      "str_mdlindex_name", "str_mdlseries_name",   "str_event_name",
    "str_mutex_name",    "str_inprt_name",    "str_plybkprt_name",    "str_outprt_name",
    "str_headphns_name", "str_outmtr_name",   "str_driver_name",      "str_insfx_name",
    "str_revfx_name",    "str_editor_path",   "str_operation_manual", "str_attr_key",
};

// Order and spelling both count, since the plug-in looks the keys up by their text. A key inserted
// before sys_samplingrate, now index 13, would move it and all later ones up by one.
constinit const std::array<const char*, NUMSPEC_INDEX_MAX + 1> g_numSpecKeys = {
    "inpt_is_anlg",
    "inpt_is_dgtl",
    "inpt_hs_hpf",
    "inpt_hs_phs",
    "inpt_hs_hp48v",
    "inpt_hs_pad",
    "inpt_is_aadm",
    "inpt_hs_silk",
    "inpt_cnt_fxslot",
    "plybk_is_mxbs",
    "plybk_is_fxbs",
    "plybk_is_daw",
    "plybk_is_aadm",
    "sys_samplingrate",
    "spc_sys_cnt_inprt",
    "spc_sys_cnt_plybkprt",
    "spc_sys_cnt_outprt",
    "spc_sys_cnt_outmtr",
    "spc_sys_cnt_mixbus",
    "spc_sys_cnt_fxbus",
    "spc_sys_cnt_headpones",
    "outpt_is_anlg",
    "outpt_is_dgtl",
    "outpt_is_main",
    "outpt_is_line",
    "fxbus_cnt_fxslot",
    "sys_hs_loopback",
    "inpt_unit_hp48v",
    "mixbus_is_stereo",
    "fxbus_is_stereo",
    "sys_is_mtrx_full",
    "sys_is_mtrx_crosstie",
    "sys_is_hp1_patch_fixed",
    "sys_is_aout1_patch_fixed",
    "sys_meter_rng",
    "inpt_dgtl_cnnctr_id",
    "outpt_dgtl_cnnctr_id",
    "mixbus_is_output_fixed",
    "plybk_is_streo_fixed",
    "plybk_adjust_lvlprm",
    "inpt_phantom_is_stereo",
    "linepatch_is_daw",
    "linepatch_is_dgtl",
    "dgtlpatch_is_daw",
    "dgtlpatch_is_anlg",
    nullptr,
};

constinit const std::array<const char*, STATUS_INDEX_MAX + 1> g_statusKeys = {
    "AsioAudioActive",    "FirmwareVersion",    "FinishStore",
    "AsioSampleRate",     "AsioInputChannels",  "AsioOutputChannels",
    "PortStatusChanging", "InputPortEnable",    "PlaybackPortEnable",
    "MixbusEnable",       "OutputPortEnable",   "InputPortType",
    "PlaybackPortType",   "MixbusType",         "OutputPortType",
    "HdmiInfoType",       "ModelIDRequestType", nullptr,
};

constinit const std::array<const char*, FUNCTION_INDEX_MAX> g_functionKeys = {
    "SaveConfig", "DiscardConfig", "FactoryReset"};
