#pragma once
// The two model data sets, generated from modellib/data. Both are constant, so
// one process may hold both; each model plug-in links the one it is built for.

#include <ModelLib/SmdTypes.h>

extern const T_SMD_DATASET smd_DataSet_QK10;
extern const T_SMD_DATASET smd_DataSet_QK20;
