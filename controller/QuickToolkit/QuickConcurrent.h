#pragma once

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariantList>

namespace QuickToolkit {

// The singleton QuickConcurrent: runs an invokable method of an object on a
// thread of the global pool and hands its result to an error-first
// JavaScript callback on the object's own thread.
class QuickConcurrent : public QObject {
  Q_OBJECT

 public:
  explicit QuickConcurrent(QObject* parent = nullptr);

  // member is a method signature, normalised before the lookup. A method
  // that cannot be run (not found, too few arguments, an unsupported result
  // type, an object no JavaScript engine knows) gets callback("Invoke Error")
  // before this returns; otherwise callback(null, result) follows later.
  // The method runs directly on the pool thread: it must be safe there.
  Q_INVOKABLE void run(QObject* obj, const QString& member, const QVariantList& args,
                       const QJSValue& callback);
};

}  // namespace QuickToolkit
