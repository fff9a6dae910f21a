#pragma once
// The application's key tables: the index of a key is its position. The
// parameter and meter keys are the model library's own tables (one source for
// plug-ins and application); the specification keys are resolved through each
// model's IModelInfo; status and function keys name the application's own values.

#include <array>

// Index types of the tables; each counts its table.
enum ePRM_INDEX : int { PRM_INDEX_MAX = 375 };
enum eMETER_INDEX : int { METER_INDEX_MAX = 6 };
enum eSTRSPEC_INDEX : int { STRSPEC_INDEX_MAX = 16 };
enum eNUMSPEC_INDEX : int { NUMSPEC_INDEX_MAX = 45 };
enum eSTATUS_INDEX : int { STATUS_INDEX_MAX = 17 };
enum eFUNCTION_INDEX : int { FUNCTION_INDEX_MAX = 3 };

// With a null entry after the last key.
extern const std::array<const char*, PRM_INDEX_MAX + 1> g_prmKeys;
extern const std::array<const char*, METER_INDEX_MAX> g_meterKeys;
extern const std::array<const char*, STRSPEC_INDEX_MAX> g_stringSpecKeys;
// With a null entry after the last key.
extern const std::array<const char*, NUMSPEC_INDEX_MAX + 1> g_numSpecKeys;
// With a null entry after the last key.
extern const std::array<const char*, STATUS_INDEX_MAX + 1> g_statusKeys;
extern const std::array<const char*, FUNCTION_INDEX_MAX> g_functionKeys;
