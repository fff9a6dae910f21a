/*
 * Keeps one device's values together with the tags that identify them. A derived class makes a
 * value with newValue, connects it with connectValue and hands it to addTagged, after which it can
 * be looked up by tag or by index. The life-cycle methods here answer false, so a derived class
 * that has work to do there must override them.
 */
#include "ValueControllerBase.h"

#include "Hardware.h"

ValueControllerBase::ValueControllerBase(Hardware* hardware, eVALUE_TYPE type)
    : values_(std::make_unique<MyValueContainer>()),
      tags_(std::make_unique<TagContainer>(static_cast<unsigned short>(type))),
      hardware_(hardware) {}

ValueControllerBase::~ValueControllerBase() {
  tags_.reset();
  values_.reset();
}

bool ValueControllerBase::initialize() {
  return false;
}

bool ValueControllerBase::terminate() {
  return false;
}

bool ValueControllerBase::allocateValues() {
  return false;
}

bool ValueControllerBase::notifyValueUpdated(Velmor::IValue*, SINT32) {
  return false;
}

bool ValueControllerBase::checkBaseTag(int tag) {
  // The base part of the tag tells the value types apart, so a tag made for meters is refused by a
  // parameter controller.
  return tags_->checkBaseTag(tag);
}

int ValueControllerBase::countValues() {
  return values_->countValues();
}

Velmor::IValue* ValueControllerBase::getIValueByTag(int tag) {
  if (!checkBaseTag(tag)) return nullptr;
  return values_->getValueByTag(tag);
}

Velmor::IValue* ValueControllerBase::getIValueByIndex(int index) {
  return values_->getValueByIndex(index);
}

const char* ValueControllerBase::getNameByIndex(int index) {
  return values_->getNameByIndex(index);
}

MyValue* ValueControllerBase::newValue() {
  // The cast gives null when the facade is no Qt object, and the value then has no parent.
  return new MyValue(dynamic_cast<QObject*>(hardware_));
}

void ValueControllerBase::connectValue(MyValue* value) {
  // The slot is virtual, so the signal reaches a derived class's override.
  connect(value, &MyValue::notifyChange1, this, &ValueControllerBase::notifyValueUpdated);
}

bool ValueControllerBase::addTagged(Velmor::IValue* value, unsigned short first,
                                    unsigned short second, unsigned short third, const char* name) {
  if (value == nullptr) return false;
  int32_t tag = 0;
  // The tag is made first, as the container stores the value under it.
  if (!tags_->setTag(tag, first, second, third)) {
    destroyValue(value);
    return false;
  }
  values_->addValue(value, tag, name);
  return true;
}

void ValueControllerBase::destroyValue(Velmor::IValue* value) {
  // For a null value or one that is not a MyValue the cast gives null, and the delete does
  // nothing.
  delete dynamic_cast<MyValue*>(value);
}
