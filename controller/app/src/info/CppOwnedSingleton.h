#pragma once
// What the application's QML singletons hand an engine: the class's one
// object, which no engine may delete.

#include <QQmlEngine>

template <class Singleton>
QObject* cppOwnedSingleton() {
  Singleton* object = Singleton::instance();
  QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
  return object;
}
