#pragma once
// The preset names the device keeps for one of its four preset areas
// (paramID), and the operation that writes a preset file's own name and
// attribute into that file's preset data. The device's preset-name parameter
// holds 128 byte elements: the attribute (1 vendor, 2 user preset), then the
// UTF-8 name, ended by a 0 element when shorter. GUI thread only.

#include <ModelLib/IMemAPI.h>
#include <MyValue.h>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <optional>

#include "IParameterModelObserver.h"
#include "PresetNameID.h"

class PresetNameAccessor : public QObject, public IParameterModelObserver {
  Q_OBJECT
  Q_PROPERTY(PresetNameID::ID paramID READ paramID WRITE setParamID NOTIFY notifyParamIDChanged)

 public:
  static constexpr int kNameElements = 128;

  explicit PresetNameAccessor(QObject* parent = nullptr);
  ~PresetNameAccessor() override;

  PresetNameID::ID paramID() const { return paramID_; }
  // Registers under the new id in place of the old one.
  void setParamID(PresetNameID::ID id);
  void setChannel(int channel) { channel_ = channel; }

  void onInstanceAdded() override;
  void onInstanceRemoved() override;

  // Loads the preset file (value, a path) into its area of the device
  // without sending it, puts the file's name and attribute into this area's
  // name parameter and rewrites the file's preset data from the device.
  // False at the first step that fails; a load the model refuses changes
  // neither the name nor the file.
  Q_INVOKABLE bool setName(QVariant value, int channel = 0);
  // The name bytes (a QByteArray), or the integer 0 when unknown.
  Q_INVOKABLE QVariant name(int channel = 0);
  // The attribute, or 0 when unknown.
  Q_INVOKABLE QVariant type(int channel = 0);

 signals:
  void valueChanged();
  void notifyParamIDChanged();

 public slots:
  void onMyValueChanged();

 private:
  struct NameParameter {
    IMemAPI* mem;
    uint16_t id;
  };
  std::optional<NameParameter> nameParameter() const;
  void release();

  PresetNameID::ID paramID_ = PresetNameID::PARAM_INDEX_MAX;
  int channel_ = 0;
  QPointer<MyValue> myValue_;
};
