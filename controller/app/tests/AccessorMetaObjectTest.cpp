// What QML sees of the parameter accessor, in its order.

#include <ParameterAccessor.h>
#include <gtest/gtest.h>

#include <QMetaEnum>
#include <QMetaMethod>
#include <QMetaProperty>

namespace {

TEST(AccessorMetaObject, MethodsPropertiesAndEnumInOrder) {
  const QMetaObject& meta = ParameterAccessor::staticMetaObject;
  QStringList methods;
  for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
    methods << QString::fromLatin1(meta.method(i).methodSignature());
  }
  // A default argument adds the shorter form after each.
  EXPECT_EQ(methods, (QStringList{"valueChanged()",
                                  "notifyParamIDChanged()",
                                  "notifyChannelNoChanged()",
                                  "onMyValueChanged()",
                                  "value(ExpressionType)",
                                  "value()",
                                  "setValue(QVariant)",
                                  "minimum(ExpressionType)",
                                  "minimum()",
                                  "maximuim(ExpressionType)",
                                  "maximuim()",
                                  "initial(ExpressionType)",
                                  "initial()",
                                  "isActive()",
                                  "realValue()",
                                  "setRealValue(QVariant)",
                                  "realMinimum()",
                                  "realMaximuim()",
                                  "zeroDBValue(bool)",
                                  "zeroDBValue()"}));
  ASSERT_EQ(meta.propertyCount() - meta.propertyOffset(), 2);
  EXPECT_STREQ(meta.property(meta.propertyOffset()).name(), "paramID");
  EXPECT_STREQ(meta.property(meta.propertyOffset()).notifySignal().name(), "notifyParamIDChanged");
  EXPECT_STREQ(meta.property(meta.propertyOffset() + 1).name(), "channelNo");
  const QMetaEnum types = QMetaEnum::fromType<ParameterAccessor::ExpressionType>();
  EXPECT_EQ(types.keyToValue("NUMBER"), 0);
  EXPECT_EQ(types.keyToValue("BOOL"), 1);
  EXPECT_EQ(types.keyToValue("STRING"), 2);
}

}  // namespace
