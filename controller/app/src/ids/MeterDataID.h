#pragma once
// The mixer's meters as QML names them (VXMeterID): value i is meter index i
// of the device layer's meter key table; PARAM_INDEX_MAX stands for none.

#include <DeviceKeys.h>

#include <QObject>

class MeterDataID : public QObject {
  Q_OBJECT

 public:
  enum ID : int {
    PARAM_MIC_INPUT = 0,
    PARAM_MIC_OUTPUT = 1,
    PARAM_PC_IN = 2,
    PARAM_HDMI_IN = 3,
    PARAM_GAME_MIX = 4,
    PARAM_STREAM_MIX = 5,
    PARAM_INDEX_MAX = 6,
  };
  Q_ENUM(ID)

  explicit MeterDataID(QObject* parent = nullptr);
  ~MeterDataID() override = default;
};

static_assert(int(MeterDataID::PARAM_INDEX_MAX) == int(METER_INDEX_MAX),
              "the ids and the device layer's meter keys must count alike");
