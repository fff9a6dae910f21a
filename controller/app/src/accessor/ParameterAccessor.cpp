/*
 * Binds one QML item to one value of the device, looked up in ParameterModelBridge by parameter ID
 * and channel. The bridge calls onInstanceAdded once the device is ready, and rebind calls it too
 * when a device is already there; release undoes the binding, while the registration stays for the
 * next device. Reads answer with a neutral result while unbound and otherwise go through form or
 * the display text. Asking for the text of a number other than the current one writes that number
 * into the bound value for a moment and then puts the old one back.
 */
#include "ParameterAccessor.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "ParameterModelBridge.h"

namespace {

constexpr int kTextBufferSize = 256;

// The unbound answer keeps the type that was asked for, so a QML text binding gets an empty string
// and a switch gets false.
QVariant neutral(ParameterAccessor::ExpressionType type) {
  switch (type) {
    case ParameterAccessor::STRING:
      return QString();
    case ParameterAccessor::BOOL:
      return false;
    default:
      return 0;
  }
}

// The value's display text from a zeroed buffer: a value without a string
// handler leaves it untouched.
QString textOf(MyValue& value) {
  char buffer[kTextBufferSize] = {};
  value.toString(buffer, kTextBufferSize);
  // The length is capped at the buffer size, so a text that fills all 256 bytes without a
  // terminator is still read within bounds.
  return QString::fromLocal8Bit(buffer, qsizetype(qstrnlen(buffer, kTextBufferSize)));
}

// Exactly zero, the whole text a number. from_chars reads the same in every
// locale, and like the display texts a sign or a unit never matches.
bool isZeroText(const char* text, size_t size) {
  const char* end = text + strnlen(text, size);
  double number = 0;
  const auto [last, failure] = std::from_chars(text, end, number);
  // "0.0" is read to its end and matches; "0.0 dB" stops at the blank, so last differs from end;
  // an empty text already fails in from_chars.
  return failure == std::errc() && last == end && last != text && number == 0.0;
}

}  // namespace

ParameterAccessor::ParameterAccessor(QObject* parent) : QObject(parent) {}

// Unregistering uses the current key, which must be the one last registered, or the bridge would
// go on calling a destroyed object. A bridge that is already gone needs no unregistering.
ParameterAccessor::~ParameterAccessor() {
  if (ParameterModelBridge* bridge = ParameterModelBridge::instance()) {
    bridge->removeObserver(this, paramID_, channelNo_);
  }
  release();
}

void ParameterAccessor::setParamID(ParameterID::ID id) {
  if (id == paramID_) return;
  // Without a channel the ID is just stored; the later setChannelNo registers both together.
  if (channelNo_ < 0) {
    paramID_ = id;
  } else if (!rebind(id, channelNo_)) {
    return;
  }
  // Every id change is announced, also before a device is bound: QML
  // bindings on paramID (a control's offline state) read it again. A bound
  // value has been announced by onInstanceAdded already.
  if (myValue_ == nullptr) emit notifyParamIDChanged();
}

void ParameterAccessor::setChannelNo(int channel) {
  if (channel == channelNo_) return;
  rebind(paramID_, channel);
}

bool ParameterAccessor::rebind(ParameterID::ID id, int channel) {
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  if (bridge == nullptr) return false;
  // The old key has to leave the registry before the fields change, and release must come before
  // onInstanceAdded, which does nothing while a value is bound.
  bridge->removeObserver(this, paramID_, channelNo_);
  release();
  paramID_ = id;
  channelNo_ = channel;
  bridge->addObserver(this, paramID_, channelNo_);
  // The registry tells just the first observer of a new key, so a second accessor on the same key
  // binds here. A repeated call ends at the check for a bound value.
  if (bridge->instanceValid()) onInstanceAdded();
  return true;
}

void ParameterAccessor::release() {
  if (myValue_ != nullptr) disconnect(myValue_, &MyValue::notifyChange, this, nullptr);
  myValue_ = nullptr;
}

void ParameterAccessor::onInstanceAdded() {
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  if (bridge == nullptr || myValue_ != nullptr) return;
  myValue_ = bridge->getIValue(paramID_, channelNo_);
  if (myValue_ == nullptr) return;
  // The range is read once for each binding; setValue and zeroDBValue work with these copies,
  // while minimum and maximuim ask the value again.
  minValue_ = myValue_->getMinValue();
  maxValue_ = myValue_->getMaxValue();
  connect(myValue_, &MyValue::notifyChange, this, &ParameterAccessor::onMyValueChanged);
  emit notifyParamIDChanged();
}

void ParameterAccessor::onInstanceRemoved() {
  release();
}

void ParameterAccessor::onMyValueChanged() {
  if (myValue_ != nullptr) emit valueChanged();
}

QString ParameterAccessor::displayText() {
  return textOf(*myValue_);
}

// Needs a bound value. With 5 stored and 0 asked for, the value becomes 0, is turned into text and
// goes back to 5; without the last write the model would keep 0.
QString ParameterAccessor::displayTextOf(int other) {
  const int remembered = myValue_->getValue();
  myValue_->setValue2(other, false);
  const QString text = textOf(*myValue_);
  myValue_->setValue2(remembered, false);
  return text;
}

// The current flag spares the two temporary writes when the number is the one already stored.
QVariant ParameterAccessor::form(int number, ExpressionType type, bool current) {
  switch (type) {
    case NUMBER:
      return number;
    case BOOL:
      return number != 0;
    case STRING:
      return current ? displayText() : displayTextOf(number);
  }
  return 0;
}

QVariant ParameterAccessor::value(ExpressionType type) {
  if (myValue_ == nullptr) return neutral(type);
  return form(myValue_->getValue(), type, true);
}

QVariant ParameterAccessor::minimum(ExpressionType type) {
  if (myValue_ == nullptr) return neutral(type);
  return form(myValue_->getMinValue(), type, false);
}

QVariant ParameterAccessor::maximuim(ExpressionType type) {
  if (myValue_ == nullptr) return neutral(type);
  return form(myValue_->getMaxValue(), type, false);
}

QVariant ParameterAccessor::initial(ExpressionType type) {
  if (myValue_ == nullptr) return neutral(type);
  return form(myValue_->getDefault(), type, false);
}

void ParameterAccessor::setValue(QVariant value) {
  if (myValue_ == nullptr) return;
  QVariant copy = value;
  if (copy.typeId() == QMetaType::Double) {
    // A non-finite or out-of-range number (a malformed message can carry
    // one) has no int form: nothing is written.
    const double number = copy.toDouble();
    // 3e9 or -2147483648.0 is refused here; the signal still makes a control read the stored value
    // again.
    if (!std::isfinite(number) || std::abs(number) > double(std::numeric_limits<int>::max())) {
      emit valueChanged();
      return;
    }
    if (copy.canConvert<int>()) copy.convert(QMetaType::fromType<int>());
  }
  // With limits 0 and 100, a stored 100 and a new 120 are skipped, but a stored 50 and a new 120
  // go on to setValue2. Strings bypass this test.
  const auto beyondLimits = [this](int next) {
    const int current = myValue_->getValue();
    return (current <= minValue_ && next <= minValue_) ||
           (current >= maxValue_ && next >= maxValue_);
  };
  switch (copy.typeId()) {
    case QMetaType::Int:
      if (!beyondLimits(copy.toInt())) myValue_->setValue2(copy.toInt(), true);
      break;
    case QMetaType::Bool:
      if (!beyondLimits(copy.toBool() ? 1 : 0)) myValue_->setValue2(copy.toBool(), true);
      break;
    case QMetaType::QString:
      myValue_->fromString(copy.toString().toUtf8().constData(), true);
      break;
    default:
      break;
  }
  // Also after a skipped write: a control dragged past a limit returns to
  // the stored value.
  emit valueChanged();
}

bool ParameterAccessor::isActive() {
  return myValue_ != nullptr;
}

// "1,234.5 dB" keeps "1234.5" and gives 1234.5; "-inf" keeps just "-", which is no number and
// gives 0.
double ParameterAccessor::textToNumber(const QString& text) {
  QString kept;
  for (const QChar c : text) {
    if (c == QLatin1Char(',')) continue;
    // isDigit also accepts digits of other scripts, hence the extra limit to ASCII.
    if (!(c.isDigit() && c.unicode() < 0x80) && c != QLatin1Char('-') && c != QLatin1Char('.'))
      break;
    kept.append(c);
  }
  bool ok = false;
  const double number = kept.toDouble(&ok);
  return ok ? number : 0.0;
}

QVariant ParameterAccessor::realValue() {
  if (myValue_ == nullptr) return 0;
  return textToNumber(displayText());
}

QVariant ParameterAccessor::realMinimum() {
  if (myValue_ == nullptr) return 0;
  return textToNumber(displayTextOf(myValue_->getMinValue()));
}

QVariant ParameterAccessor::realMaximuim() {
  if (myValue_ == nullptr) return 0;
  return textToNumber(displayTextOf(myValue_->getMaxValue()));
}

void ParameterAccessor::setRealValue(QVariant value) {
  if (myValue_ == nullptr) return;
  bool ok = false;
  const double number = value.toDouble(&ok);
  if (!ok) return;
  // Six significant digits: -12.5 becomes "-12.5", and 1234567 becomes "1.23457e+06". The value's
  // own text parser then finds the raw number.
  const QString text = QString::number(number, 'g', 6);
  if (!text.isEmpty()) myValue_->fromString(text.toUtf8().constData(), true);
}

// Tries the candidates by writing each one into the bound value, so both ways out after the loop
// starts must restore the remembered number. With defFlag the default is returned only if some
// candidate shows zero.
QVariant ParameterAccessor::zeroDBValue(bool defFlag) {
  if (myValue_ == nullptr) return -1;
  const int remembered = myValue_->getValue();
  for (int candidate = minValue_; candidate < maxValue_; ++candidate) {
    myValue_->setValue2(candidate, false);
    char buffer[kTextBufferSize] = {};
    myValue_->toString(buffer, kTextBufferSize);
    if (isZeroText(buffer, kTextBufferSize)) {
      myValue_->setValue2(remembered, false);
      return defFlag ? myValue_->getDefault() : candidate;
    }
  }
  myValue_->setValue2(remembered, false);
  return -1;
}
