#pragma once
// The mixers' USB product ids, for QML to compare with the bridge's productId.

#include <VelmorDeviceIds.h>

#include <QObject>

class ProductID : public QObject {
  Q_OBJECT

 public:
  enum ID : int {
    PID_QK10 = velmor_ids::kQK10ProductId,
    PID_QK20 = velmor_ids::kQK20ProductId,
    PID_INDEX_MAX = 65535,
  };
  Q_ENUM(ID)

  explicit ProductID(QObject* parent = nullptr);
  ~ProductID() override = default;
};
