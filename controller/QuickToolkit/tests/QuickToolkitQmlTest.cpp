// The Qt Quick Test runner of the toolkit's QML tests: the module is
// registered as the application does it, so the tests import the
// JavaScript libraries by their resource URLs.

#include <QtQuickTest>

#include "QuickToolkit.h"

class QuickToolkitSetup : public QObject {
  Q_OBJECT

 public slots:
  void applicationAvailable() { QuickToolkit::registerTypesInQml(); }
};

QUICK_TEST_MAIN_WITH_SETUP(QuickToolkit, QuickToolkitSetup)

#include "QuickToolkitQmlTest.moc"
