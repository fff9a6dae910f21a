#pragma once
// What every value controller of one device has: its values, the tags of its
// values with their keys, and the facade that owns it. Values are made with
// the facade's Qt object (when it is one) as parent and report their
// notifying changes to notifyValueUpdated.

#include <MyValue.h>
#include <MyValueContainer.h>
#include <TagContainer.h>

#include <QObject>
#include <memory>

class Hardware;

class ValueControllerBase : public QObject {
  Q_OBJECT

 public:
  enum eVALUE_TYPE { eVALUE_TYPE_PRM = 1, eVALUE_TYPE_METER = 2, eVALUE_TYPE_STATUS = 4 };

  ValueControllerBase(Hardware* hardware, eVALUE_TYPE type);
  // Deletes the tags, then the values.
  ~ValueControllerBase() override;

  virtual bool initialize();
  virtual bool terminate();
  virtual bool checkBaseTag(int tag);
  virtual int countValues();

  // Null for a tag of another value type.
  Velmor::IValue* getIValueByTag(int tag);
  Velmor::IValue* getIValueByIndex(int index);
  // The name the value was entered under; null outside the container.
  const char* getNameByIndex(int index);

  Hardware* hardware() const { return hardware_; }
  TagContainer& tags() { return *tags_; }

 public slots:
  virtual bool notifyValueUpdated(Velmor::IValue* parameter, SINT32 tag);

 protected:
  virtual bool allocateValues();

  // A value with the facade's Qt object as parent, limits and value unset.
  MyValue* newValue();
  void connectValue(MyValue* value);
  // Adds the value under new keys; a value whose keys are taken is deleted.
  // False then, and for a null value.
  bool addTagged(Velmor::IValue* value, unsigned short first, unsigned short second,
                 unsigned short third, const char* name);
  static void destroyValue(Velmor::IValue* value);

  std::unique_ptr<MyValueContainer> values_;
  std::unique_ptr<TagContainer> tags_;
  Hardware* hardware_;
};
