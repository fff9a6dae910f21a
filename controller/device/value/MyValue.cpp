/*
 * Stores a number with its limits, default, tag and text, and announces changes through Qt
 * signals. Plain setters store silently; the notifying ones store first and then go through
 * emitChange, so receivers already read the new state. The notifying_ flag, shared by these paths,
 * stops a receiver's own change from starting another round of signals. Text conversion is left to
 * the representation, when one is set.
 */
#include "MyValue.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// String-based connections name the argument types as the signals spell them.
void registerSignalTypes() {
  static const bool registered = [] {
    qRegisterMetaType<Velmor::IValue*>("Velmor::IValue*");
    qRegisterMetaType<SINT32>("SINT32");
    return true;
  }();
  (void)registered;
}

}  // namespace

MyValue::MyValue(QObject* parent) : QObject(parent) {
  registerSignalTypes();
}

SINT32 MyValue::getTag() {
  return tag_;
}

void MyValue::setTag(SINT32 tag) {
  tag_ = tag;
}

int MyValue::getValue() {
  return value_;
}

void MyValue::setValue(int value) {
  value_ = value;
}

int MyValue::getMinValue() {
  return minimum_;
}

void MyValue::setMinValue(int value) {
  minimum_ = value;
}

int MyValue::getMaxValue() {
  return maximum_;
}

void MyValue::setMaxValue(int value) {
  maximum_ = value;
}

// The differences are formed in 64 bits: limits far apart (INT_MIN..INT_MAX)
// would overflow 32, and every other pair gives the same result.
float MyValue::getNormalized() {
  // Equal limits, which is also the initial state, would divide by zero below.
  if (maximum_ == minimum_) return 0.0f;
  return float(int64_t(value_) - minimum_) / float(int64_t(maximum_) - minimum_);
}

void MyValue::setNormalized(float value) {
  // NaN fails both comparisons, so it leaves the value alone like any number out of range.
  if (value >= 0.0f && value <= 1.0f) {
    const float offset = float(int64_t(maximum_) - minimum_) * value;
    // The offset is cut, not rounded: limits 0 and 127 with 0.5 give 63.5 and store 63.
    const int64_t result = int64_t(minimum_) + int64_t(offset);
    // Float rounding can pass the limit: for INT_MIN..INT_MAX at 1.0 the span becomes 4294967296,
    // and the sum is one above INT_MAX.
    value_ = int(std::clamp<int64_t>(result, INT_MIN, INT_MAX));
  }
  if (!notifying_) emitChange(value_);
}

void MyValue::setValue2(int value, bool notify) {
  setValue(value);
  if (notify && !notifying_) emitChange(value);
}

void MyValue::setDefault(int value) {
  default_ = value;
}

int MyValue::getDefault() {
  return default_;
}

void MyValue::toString(char* buffer, int size) {
  if (representation_) representation_->toString(this, buffer, size);
}

void MyValue::fromString(const char* text, bool notify) {
  // The representation has already stored the number when it returns true, so the signal carries
  // what getValue now reports.
  if (representation_ && representation_->fromString(this, text) && notify && !notifying_)
    emitChange(getValue());
}

void MyValue::setStringRepresentation(Velmor::IValueStringRepresentation* representation) {
  representation_ = representation;
}

Velmor::IValueStringRepresentation* MyValue::getStringRepresentation() {
  return representation_;
}

void MyValue::setString(const char* text, bool notify) {
  text_ = text ? text : "";
  if (notify && !notifying_) emitChange(0);
}

const char* MyValue::getString() {
  return text_.c_str();
}

void MyValue::setError() {
  emit notifyError();
}

void MyValue::emitChange(SINT32 value) {
  // Set before the first signal and cleared after the second, so the guard covers receivers of
  // both.
  notifying_ = true;
  emit notifyChange1(this, getTag());
  emit notifyChange(value);
  notifying_ = false;
}
