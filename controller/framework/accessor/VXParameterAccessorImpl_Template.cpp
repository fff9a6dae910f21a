/*
 * Stores writes as one int and reports each on the channel it was made for.
 */
#include "VXParameterAccessorImpl_Template.h"

VXParameterAccessorImpl_Template::VXParameterAccessorImpl_Template(const QString& deviceID,
                                                                   VXParamID::ID paramID,
                                                                   QObject* parent)
    : VXParameterAccessorAbstractImpl(deviceID, paramID, parent) {}

void VXParameterAccessorImpl_Template::setCurrent(const QVariant& value, ExpressionType,
                                                  int channel, bool) {
  // Content that cannot be converted, such as the text "abc", becomes 0.
  current_ = value.toInt();
  // Emitted even when the number is the same as before.
  emit currentChanged(channel);
}

void VXParameterAccessorImpl_Template::incDec(int count, int channel, bool fineMode) {
  // Going through setCurrent gives a step the same signal as a write: 5 with a count of -2 stores
  // 3.
  setCurrent(current_ + count, VXParameterAccessor::Index, channel, fineMode);
}
