#include "QuickConcurrent.h"

#include <QFutureInterface>
#include <QFutureWatcher>
#include <QJSEngine>
#include <QMetaMethod>
#include <QPointer>
#include <QThreadPool>
#include <array>

namespace QuickToolkit {

namespace {

constexpr int kMaxParameters = 6;

const QString kInvokeError = QStringLiteral("Invoke Error");

// On a pool thread. The value-initialised T is each type's "skipped" result.
template <class T>
T invokeDirectly(const QPointer<QObject>& target, const QMetaMethod& method, QVariantList args) {
  T result{};
  const int count = method.parameterCount();
  if (count > kMaxParameters) return result;
  std::array<QByteArray, kMaxParameters> typeNames;
  std::array<QGenericArgument, kMaxParameters> arguments;
  for (int i = 0; i < count; ++i) {
    if (!args[i].convert(method.parameterMetaType(i))) return result;
    typeNames[i] = method.parameterTypeName(i);
    arguments[i] = QGenericArgument(typeNames[i].constData(), args[i].constData());
  }
  // The object may have gone since the call was started.
  QObject* object = target.data();
  if (object == nullptr) return result;
  method.invoke(object, Qt::DirectConnection, QGenericReturnArgument(method.typeName(), &result),
                arguments[0], arguments[1], arguments[2], arguments[3], arguments[4], arguments[5]);
  return result;
}

template <class T>
void start(QObject* obj, const QMetaMethod& method, const QVariantList& args,
           const QJSValue& callback) {
  // A child of obj: if obj goes first, the watcher goes with it and no
  // callback is made.
  auto* watcher = new QFutureWatcher<T>(obj);
  QObject::connect(watcher, &QFutureWatcherBase::finished, obj, [obj, watcher, callback] {
    if (QJSEngine* engine = qjsEngine(obj); engine != nullptr)
      callback.call({QJSValue(QJSValue::NullValue), engine->toScriptValue(watcher->result())});
    watcher->deleteLater();
  });
  // The watcher is attached before the task can run, so everything the
  // pool thread touches was set up before it was handed over.
  QFutureInterface<T> task;
  task.reportStarted();
  watcher->setFuture(task.future());
  const QPointer<QObject> target(obj);
  QThreadPool::globalInstance()->start([task, target, method, args]() mutable {
    task.reportResult(invokeDirectly<T>(target, method, args));
    task.reportFinished();
  });
}

using Starter = void (*)(QObject*, const QMetaMethod&, const QVariantList&, const QJSValue&);

struct ResultType {
  QMetaType type;
  Starter start;
};

// Tested in this order against the method's return type.
const ResultType kResultTypes[] = {
    {QMetaType::fromType<QList<qreal>>(), &start<QList<qreal>>},
    {QMetaType::fromType<uint>(), &start<uint>},
    {QMetaType::fromType<int>(), &start<int>},
    {QMetaType::fromType<bool>(), &start<bool>},
    {QMetaType::fromType<ushort>(), &start<ushort>},
    {QMetaType::fromType<QString>(), &start<QString>},
    {QMetaType::fromType<qlonglong>(), &start<qlonglong>},
    {QMetaType::fromType<QObject*>(), &start<QObject*>},
    {QMetaType::fromType<QList<QObject*>>(), &start<QList<QObject*>>},
};

void reportInvokeError(QObject* obj, const QJSValue& callback) {
  QJSEngine* engine = obj != nullptr ? qjsEngine(obj) : nullptr;
  callback.call({engine != nullptr ? engine->toScriptValue(kInvokeError) : QJSValue(kInvokeError)});
}

}  // namespace

QuickConcurrent::QuickConcurrent(QObject* parent) : QObject(parent) {}

void QuickConcurrent::run(QObject* obj, const QString& member, const QVariantList& args,
                          const QJSValue& callback) {
  // Without an engine of its own the result could not be handed back.
  if (obj == nullptr || qjsEngine(obj) == nullptr) return reportInvokeError(obj, callback);
  const QByteArray signature = QMetaObject::normalizedSignature(member.toUtf8().constData());
  const int index = obj->metaObject()->indexOfMethod(signature.constData());
  if (index < 0) return reportInvokeError(obj, callback);
  const QMetaMethod method = obj->metaObject()->method(index);
  if (args.size() < method.parameterCount()) return reportInvokeError(obj, callback);
  for (const ResultType& resultType : kResultTypes) {
    if (method.returnMetaType() == resultType.type)
      return resultType.start(obj, method, args, callback);
  }
  reportInvokeError(obj, callback);
}

}  // namespace QuickToolkit
