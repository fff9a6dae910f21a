// The Qt Quick Test runner of the toolkit's QML tests: the module is
// registered as the application does it, so the tests import the
// JavaScript libraries by their resource URLs.

#include <QQmlContext>
#include <QQmlEngine>
#include <QThreadPool>
#include <QtQuickTest>

#include "QuickToolkit.h"

// Lets a test wait for the global pool's work. Waiting ends the pool's
// threads, which hands their results over in a way ThreadSanitizer sees;
// Qt's own locks on the way to the event loop it does not see.
class TestPool : public QObject {
  Q_OBJECT

 public:
  Q_INVOKABLE void waitForDone() { QThreadPool::globalInstance()->waitForDone(); }
};

class QuickToolkitSetup : public QObject {
  Q_OBJECT

 public slots:
  void applicationAvailable() { QuickToolkit::registerTypesInQml(); }
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->rootContext()->setContextProperty("testPool", &pool_);
  }

 private:
  TestPool pool_;
};

QUICK_TEST_MAIN_WITH_SETUP(QuickToolkit, QuickToolkitSetup)

#include "QuickToolkitQmlTest.moc"
