#pragma once
// What crosses between the model plug-in, its codec and the host: the command
// codes the codec turns into messages, the reply types it decodes, the chunk
// ids of bulk dumps, and the two records that carry them.

#include <cstdint>

// The commands IModelProtocol::write builds; any other code is refused.
enum COMMAND_ID : uint16_t {
  CMD_SET_PRM = 256,
  CMD_STORE_1 = 257,
  CMD_SCENE_DATA = 258,
  CMD_REQUEST_SCENE_DATA = 259,
  CMD_METER_START = 260,
  CMD_METER_STOP = 261,
  CMD_STORE_2 = 262,
  CMD_CHUNK2_DATA = 263,
  CMD_REQUEST_CHUNK2_DATA = 264,
  CMD_GET_VERSION = 265,
  CMD_GET_PRM = 266,
  CMD_SEND_VERSION = 267,
  CMD_REQUEST_ALL_DATA = 268,
  CMD_SET_MONITOR_MATRIX_CTRL_MODE = 269,
  CMD_FX_ASSIGN = 270,
  CMD_FX_RESET = 271,
  CMD_GET_PRM_WITH_REQID = 272,
  CMD_GET_PORT_STATUS = 273,
  CMD_ACTIVE_SENSE = 274,
  CMD_REQUEST_ALL_DATA_WITH_REQID = 275,
  CMD_REQUEST_SCENE_DATA_WITH_REQID = 276,
  CMD_REQUEST_CHUNK2_DATA_WITH_REQID = 277,
  CMD_SAVE_CONFIG = 278,
  CMD_DISCARD_CONFIG = 279,
  CMD_FACTORY_RESET = 280,
  CMD_CHECK_DIRTY = 281,
  CMD_PRESET_VOICE_DATA_1 = 282,
  CMD_PRESET_VOICE_DATA_2 = 283,
  CMD_GAME_EFFECT_DATA_1 = 284,
  CMD_GAME_EFFECT_DATA_2 = 285,
  CMD_GAME_EFFECT_DATA_3 = 286,
  CMD_MONITOR_EQ_DATA = 287,
  CMD_MIC_EQ_DATA = 288,
  CMD_GET_HDMI_INFO = 289,
  CMD_MODEL_ID_REQUEST = 290,
};

// The type of a decoded message (CommandData::type). 0x205 and 0x210 to 0x216
// are not used.
enum RCV_TYPE : uint32_t {
  RCV_PRM = 0x200,
  RCV_METER_LEVEL = 0x201,
  RCV_ALL_DATA = 0x202,
  RCV_CHUNK2_DATA = 0x203,
  RCV_SCENE_DATA = 0x204,
  RCV_VERSION = 0x206,
  RCV_METER_DB = 0x207,
  RCV_PRM_WITH_REQID = 0x208,
  RCV_PORT_STATUS = 0x209,
  RCV_ALL_DATA_WITH_REQID = 0x20A,
  RCV_CHUNK2_DATA_WITH_REQID = 0x20B,
  RCV_SCENE_DATA_WITH_REQID = 0x20C,
  RCV_SAVE_CONFIG = 0x20D,
  RCV_DISCARD_CONFIG = 0x20E,
  RCV_FACTORY_RESET = 0x20F,
  RCV_HDMI_INFO = 0x217,
  RCV_MODEL_ID = 0x218,
};

// The chunk a bulk dump or bulk dump request carries (a chunk file).
enum BULK_CHUNK_ID : uint32_t {
  BULK_CHUNK_SCENE = 1,
  BULK_CHUNK_CHUNK2 = 2,
  BULK_CHUNK_ALL = 3,
  BULK_CHUNK_MONITOR_EQ = 4,
  BULK_CHUNK_MIC_EQ = 5,
  BULK_CHUNK_GAME_EFFECT_1 = 6,
  BULK_CHUNK_GAME_EFFECT_2 = 7,
  BULK_CHUNK_GAME_EFFECT_3 = 8,
  BULK_CHUNK_PRESET_VOICE_1 = 9,
  BULK_CHUNK_PRESET_VOICE_2 = 10,
};

// One parameter: what command 256 and the parameter requests carry, and what
// a decoded parameter message holds.
struct PRM_INFO {
  uint16_t id;     // item uid
  uint16_t ch;     // channel; 0xFFFF addresses every channel
  uint16_t index;  // array element, or the request id of the request-id forms
  int32_t value;   // a negative value travels as its two's-complement pattern
  uint16_t flags;  // nonzero selects the flagged form; decoded messages carry 0 or 4
};

// A pair of a port-status list: state = entry & 7, type = entry >> 3.
struct PortStatusPair {
  uint16_t state;
  uint16_t type;
};

struct PortStatusList {
  PortStatusPair* pairs;  // malloc'ed, null when count is 0
  uint16_t count;
};

// One decoded message. The caller of IModelProtocol::read owns it and frees
// every pointer in it with free(); read writes only the fields of the form it
// produces.
struct CommandData {
  uint32_t type;  // RCV_TYPE
  union {
    // RCV_PRM, RCV_PRM_WITH_REQID
    PRM_INFO prm;
    // RCV_METER_LEVEL, RCV_METER_DB: uint32_t values, size counts them.
    // RCV_VERSION: a zero-terminated text, size without the terminator.
    // RCV_HDMI_INFO: bytes, size counts them.
    struct {
      void* data;
      uint32_t size;
    } buffer;
    // RCV_ALL_DATA, RCV_CHUNK2_DATA, RCV_SCENE_DATA and their _WITH_REQID
    // forms (only those set reqId): the unpacked chunk bytes.
    struct {
      uint16_t reqId;
      uint8_t* data;
      uint32_t size;
    } bulk;
    // RCV_SAVE_CONFIG, RCV_DISCARD_CONFIG, RCV_MODEL_ID
    uint32_t value;
    // RCV_PORT_STATUS: the four lists in message order.
    struct {
      PortStatusList lists[4];
    } portStatus;
  };
};
