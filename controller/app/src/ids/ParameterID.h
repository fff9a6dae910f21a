#pragma once
// The mixer's parameters as QML names them (VXParamID): value i is parameter
// index i of the device layer's key table; PARAM_INDEX_MAX stands for none.

#include <DeviceKeys.h>

#include <QObject>

class ParameterID : public QObject {
  Q_OBJECT

 public:
  enum ID : int {
#include <ModelLib/ParameterIDList.inc>
  };
  Q_ENUM(ID)

  explicit ParameterID(QObject* parent = nullptr);
  ~ParameterID() override = default;
};

static_assert(int(ParameterID::PARAM_INDEX_MAX) == int(PRM_INDEX_MAX),
              "the ids and the device layer's parameter keys must count alike");
