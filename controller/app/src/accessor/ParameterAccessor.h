#pragma once
// One QML item's hold on one mixer parameter (QML VXParameterAccessor): it
// registers with the bridge under (paramID, channelNo), binds to the device
// value when the device is ready, caches its range, follows its changes and
// offers it as a number, a switch state or display text. GUI thread only.

#include <MyValue.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include "IParameterModelObserver.h"
#include "ParameterID.h"

class ParameterAccessor : public QObject, public IParameterModelObserver {
  Q_OBJECT
  Q_PROPERTY(ParameterID::ID paramID READ paramID WRITE setParamID NOTIFY notifyParamIDChanged)
  Q_PROPERTY(int channelNo READ channelNo WRITE setChannelNo NOTIFY notifyChannelNoChanged)

 public:
  enum ExpressionType : int { NUMBER = 0, BOOL = 1, STRING = 2 };
  Q_ENUM(ExpressionType)

  explicit ParameterAccessor(QObject* parent = nullptr);
  ~ParameterAccessor() override;

  ParameterID::ID paramID() const { return paramID_; }
  void setParamID(ParameterID::ID id);
  int channelNo() const { return channelNo_; }
  void setChannelNo(int channel);

  void onInstanceAdded() override;
  void onInstanceRemoved() override;

  Q_INVOKABLE QVariant value(ExpressionType type = NUMBER);
  Q_INVOKABLE void setValue(QVariant value);
  Q_INVOKABLE QVariant minimum(ExpressionType type = NUMBER);
  Q_INVOKABLE QVariant maximuim(ExpressionType type = NUMBER);
  Q_INVOKABLE QVariant initial(ExpressionType type = NUMBER);
  Q_INVOKABLE bool isActive();
  Q_INVOKABLE QVariant realValue();
  Q_INVOKABLE void setRealValue(QVariant value);
  Q_INVOKABLE QVariant realMinimum();
  Q_INVOKABLE QVariant realMaximuim();
  // The first raw value from the minimum up (the maximum not tried) whose
  // display text is exactly zero, or the default with defFlag; -1 for none.
  Q_INVOKABLE QVariant zeroDBValue(bool defFlag = false);

  // The number at the start of a display text: digits, minus signs and full
  // stops are kept, commas skipped, anything else ends it; 0 when they form
  // no number.
  static double textToNumber(const QString& text);

 signals:
  void valueChanged();
  void notifyParamIDChanged();
  void notifyChannelNoChanged();

 public slots:
  void onMyValueChanged();

 private:
  // Registers under the new key, leaving the old one and any bound value;
  // false, changing nothing, while there is no bridge.
  bool rebind(ParameterID::ID id, int channel);
  void release();
  // The value's display text, or that of another value without a signal.
  QString displayText();
  QString displayTextOf(int other);
  QVariant form(int number, ExpressionType type, bool current);

  ParameterID::ID paramID_ = ParameterID::PARAM_INDEX_MAX;
  int channelNo_ = -1;
  // Guarded: the value model may go before this accessor hears of it.
  QPointer<MyValue> myValue_;
  int maxValue_ = 0;
  int minValue_ = 0;
};
