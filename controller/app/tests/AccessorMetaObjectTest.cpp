// What QML sees of the accessors, in their order.

#include <FileAccessor.h>
#include <FunctionAccessor.h>
#include <MeterDataAccessor.h>
#include <ParameterAccessor.h>
#include <PresetNameAccessor.h>
#include <gtest/gtest.h>

#include <QMetaEnum>
#include <QMetaMethod>
#include <QMetaProperty>

namespace {

// Starting at methodOffset() leaves out what QObject declares, such as destroyed() and
// deleteLater(). The order is the meta-object's own: signals first, then slots, then invokable
// methods.
QStringList methodsOf(const QMetaObject& meta) {
  QStringList methods;
  for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
    // Signatures come normalised, without spaces and without const references, so the expected
    // texts must be written as "setName(QVariant,int)".
    methods << QString::fromLatin1(meta.method(i).methodSignature());
  }
  return methods;
}

// Gives one text per property, made of name, type and notify signal, as in "channelNo int
// notifyChannelNoChanged". A property without a notify signal would end in a blank.
QStringList propertiesOf(const QMetaObject& meta) {
  QStringList properties;
  for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
    const QMetaProperty property = meta.property(i);
    properties << QString::fromLatin1(property.name()) + " " + property.typeName() + " " +
                      QString::fromLatin1(property.notifySignal().name());
  }
  return properties;
}

// QML finds these members by their text at run time, so a changed name would still build here and
// break there. The names are compared exactly as the accessor spells them, maximuim included.
TEST(AccessorMetaObject, MethodsPropertiesAndEnumInOrder) {
  const QMetaObject& meta = ParameterAccessor::staticMetaObject;
  const QStringList methods = methodsOf(meta);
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
  // The lines below index the first and second property, so a wrong count has to stop the test
  // here.
  ASSERT_EQ(meta.propertyCount() - meta.propertyOffset(), 2);
  EXPECT_STREQ(meta.property(meta.propertyOffset()).name(), "paramID");
  EXPECT_STREQ(meta.property(meta.propertyOffset()).notifySignal().name(), "notifyParamIDChanged");
  EXPECT_STREQ(meta.property(meta.propertyOffset() + 1).name(), "channelNo");
  // keyToValue() answers -1 for a key it doesn't know, so a missing NUMBER can't pass for 0.
  const QMetaEnum types = QMetaEnum::fromType<ParameterAccessor::ExpressionType>();
  EXPECT_EQ(types.keyToValue("NUMBER"), 0);
  EXPECT_EQ(types.keyToValue("BOOL"), 1);
  EXPECT_EQ(types.keyToValue("STRING"), 2);
}

// One accessor class and what its meta-object must list. The meta pointer refers to a static
// object and owns nothing.
struct MetaCase {
  const char* name;
  const QMetaObject* meta;
  QStringList methods;
  QStringList properties;
};

// An empty property list is a check too: the file and function accessors must declare no property
// of their own.
TEST(AccessorMetaObject, TheOtherAccessorsInOrder) {
  const MetaCase cases[] = {
      {"meter",
       &MeterDataAccessor::staticMetaObject,
       {"valueChanged()", "notifyParamIDChanged()", "notifyChannelNoChanged()",
        "notifyPeekMeterChanged()", "onValueChanged()", "value(ExpressionType)", "value()",
        "isActive()"},
       {"paramID MeterDataID::ID notifyParamIDChanged", "channelNo int notifyChannelNoChanged",
        "peekMeter bool notifyPeekMeterChanged"}},
      {"preset name",
       &PresetNameAccessor::staticMetaObject,
       {"valueChanged()", "notifyParamIDChanged()", "onMyValueChanged()", "setName(QVariant,int)",
        "setName(QVariant)", "name(int)", "name()", "type(int)", "type()"},
       {"paramID PresetNameID::ID notifyParamIDChanged"}},
      {"file",
       &FileAccessor::staticMetaObject,
       {"setBackupData(QVariant)", "getBackupData(QVariant)", "setMonitorEqPreset(QVariant,bool)",
        "setMonitorEqPreset(QVariant)", "setMicEqPreset(QVariant)",
        "setPresetVoicePreset(QVariant,QVariant)", "setGameEffectPreset(QVariant,QVariant,bool)",
        "setGameEffectPreset(QVariant,QVariant)", "getMonitorEqPreset()", "getMicEqPreset()",
        "getPresetVoicePreset(QVariant)", "getGameEffectPreset(QVariant)", "mixerBound()"},
       {}},
      {"function",
       &FunctionAccessor::staticMetaObject,
       {"sendSaveConfig(QVariant)", "sendDiscardConfig(QVariant)", "sendFunctionReset()",
        "sendCheckDirty(QVariant)"},
       {}},
  };
  for (const MetaCase& c : cases) {
    // The row's name is printed with a failure, and EXPECT lets the remaining accessors be
    // compared as well.
    EXPECT_EQ(methodsOf(*c.meta), c.methods) << c.name;
    EXPECT_EQ(propertiesOf(*c.meta), c.properties) << c.name;
  }
  // MeterDataAccessor has its own ExpressionType, apart from the one of ParameterAccessor, so its
  // NUMBER is checked separately.
  EXPECT_EQ(QMetaEnum::fromType<MeterDataAccessor::ExpressionType>().keyToValue("NUMBER"), 0);
}

}  // namespace
