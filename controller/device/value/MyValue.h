#pragma once
// The value object of the device layer, a Qt object of the main thread. Limits
// are information for the user interface and never enforced. A notifying
// change emits notifyChange1 and then notifyChange; while it emits, a change
// made by one of its receivers is stored without a further signal.

#include <QMetaType>
#include <QObject>
#include <string>

#include "IStringRepresentationTarget.h"
#include "IValue.h"

class MyValue : public QObject, public Velmor::IValue, public Velmor::IStringRepresentationTarget {
  Q_OBJECT

 public:
  explicit MyValue(QObject* parent);

  SINT32 getTag() override;
  void setTag(SINT32 tag) override;
  int getValue() override;
  void setValue(int value) override;
  int getMinValue() override;
  void setMinValue(int value) override;
  int getMaxValue() override;
  void setMaxValue(int value) override;
  float getNormalized() override;
  // Outside 0..1 the value stays; the signals come in every case.
  void setNormalized(float value) override;
  void setValue2(int value, bool notify) override;
  void setDefault(int value) override;
  int getDefault() override;
  // Without a representation the buffer is left as it was.
  void toString(char* buffer, int size) override;
  void fromString(const char* text, bool notify) override;
  void setStringRepresentation(Velmor::IValueStringRepresentation* representation) override;
  Velmor::IValueStringRepresentation* getStringRepresentation() override;
  // A null text stores the empty text; the change signal carries 0.
  void setString(const char* text, bool notify) override;
  const char* getString() override;
  void setError() override;

 signals:
  void notifyChange1(Velmor::IValue* v, SINT32 tag);
  void notifyChange(SINT32 v);
  void notifyError();

 private:
  void emitChange(SINT32 value);

  int minimum_ = 0;
  int maximum_ = 0;
  int value_ = 0;
  int default_ = 0;
  std::string text_;
  Velmor::IValueStringRepresentation* representation_ = nullptr;
  bool notifying_ = false;
  SINT32 tag_ = 0;
};

Q_DECLARE_METATYPE(Velmor::IValue*)
