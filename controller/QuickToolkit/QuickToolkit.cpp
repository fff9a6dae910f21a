/*
 * Registers the toolkit's C++ types with the QML type system under one module name and version,
 * once its compiled-in resources are loaded. A shared factory template makes the singletons, while
 * QML creates the other types itself.
 */
#include "QuickToolkit.h"

#include <QtQml>

#include "PackedRealArray.h"
#include "PackedRealArrayProvider.h"
#include "QuickApplication.h"
#include "QuickConcurrent.h"
#include "QuickPathProvider.h"
#include "QuickProcess.h"
#include "QuickWindowProperties.h"

// Outside the namespace: the resource initialiser is a global function.
static void initResources() {
  Q_INIT_RESOURCE(QuickToolkit);
}

namespace QuickToolkit {

namespace {

constexpr const char* kUri = "QuickToolkit";

// QML calls this at a singleton's first use in an engine and then owns the result, which is why it
// has no parent. T needs a default constructor.
template <class T>
QObject* newPerEngine(QQmlEngine*, QJSEngine*) {
  return new T;
}

}  // namespace

void registerTypesInQml() {
  initResources();
  qmlRegisterSingletonType<QuickConcurrent>(kUri, 1, 0, "QuickConcurrent",
                                            &newPerEngine<QuickConcurrent>);
  qmlRegisterSingletonType<PackedRealArrayProvider>(kUri, 1, 0, "NewPackedRealArray",
                                                    &newPerEngine<PackedRealArrayProvider>);
  qmlRegisterSingletonType<QuickPathProvider>(kUri, 1, 0, "NewPath",
                                              &newPerEngine<QuickPathProvider>);
  qmlRegisterSingletonType<QuickApplication>(kUri, 1, 0, "QuickApplication",
                                             &newPerEngine<QuickApplication>);
  qmlRegisterType<PackedRealArray>(kUri, 1, 0, "PackedRealArray");
  qmlRegisterType<QuickProcess>(kUri, 1, 0, "QuickProcess");
  qmlRegisterType<QuickWindowProperties>(kUri, 1, 0, "QuickWindowProperties");
}

}  // namespace QuickToolkit
