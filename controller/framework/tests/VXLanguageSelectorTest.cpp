/*
 * Checks that one language choice, shared by the whole process, reaches QML text and selector
 * objects alike. Each test starts from no language, installs a set of languages and then switches
 * through a VXLanguageSelector, reading the result back from a small QML object whose text is a
 * qsTr binding. A counter called from inside that binding shows how many times an engine was
 * retranslated, and signal spies show which selectors were told. Because the service outlives a
 * single test, the fixture's reset has to run before anything is installed.
 */
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <memory>

#include "VXFramework.h"
#include "VXLanguageSelector.h"
#include "WithCoreApplication.h"

namespace {

// Counts how often the engine re-evaluates the translated binding.
class Evaluations : public QObject {
  Q_OBJECT

 public:
  // Called from the QML binding itself, so the count grows by one for each evaluation, including
  // the one made when the object is created.
  Q_INVOKABLE void hit() { ++count; }
  int count = 0;
};

// A QML engine with one object holding two selectors and a translated text.
struct TranslatedView {
  // The type and the context property must be in place before create(), because the binding calls
  // evaluations.hit() while the object is being built. The URL matters as well: qsTr takes its
  // translation context from the file's base name, so the text is looked up under "Greeting".
  TranslatedView() {
    qmlRegisterType<VXLanguageSelector>("vxframework", 1, 0, "VXLanguageSelector");
    engine.rootContext()->setContextProperty("evaluations", &evaluations);
    QQmlComponent component(&engine);
    component.setData(
        "import QtQml 2.15\n"
        "import vxframework 1.0\n"
        "QtObject {\n"
        "  property string text: { evaluations.hit(); return qsTr(\"greeting\") }\n"
        "  property VXLanguageSelector first: VXLanguageSelector {}\n"
        "  property VXLanguageSelector second: VXLanguageSelector {}\n"
        "}\n",
        QUrl("qrc:/Greeting.qml"));
    root.reset(component.create());
    EXPECT_NE(root, nullptr) << component.errorString().toStdString();
  }
  QString text() const { return root->property("text").toString(); }
  // An unknown property name gives an invalid QVariant and so a null pointer; the tests pass only
  // "first" and "second".
  VXLanguageSelector* selector(const char* name) const {
    return root->property(name).value<VXLanguageSelector*>();
  }

  // Members are destroyed in reverse order: the root object first, then the engine, and last the
  // counter its binding calls. Moving the counter below the engine would leave the engine holding
  // a context property that is already gone.
  Evaluations evaluations;
  QQmlEngine engine;
  std::unique_ptr<QObject> root;
};

// Maps the language code to the name shown for it; languages() must give back an equal map.
const QVariantMap kLanguages{{"en_US", "English"}, {"ja_JP", "Japanese"}};

class VXLanguageSelectorTest : public WithCoreApplication {
 protected:
  void SetUp() override {
    // The service lives for the process: start each test from no language.
    VXFramework::installLanguages("", "", {});
  }
  static void install() { VXFramework::installLanguages("en_US", LANG_DIR, kLanguages); }
};

TEST_F(VXLanguageSelectorTest, InstallingLoadsTheDefaultLanguage) {
  TranslatedView view;
  // With no translation loaded qsTr returns its source text, so "greeting" here proves that
  // "Hello" below comes from the install and not from an earlier test.
  EXPECT_EQ(view.text(), "greeting");
  install();
  EXPECT_EQ(view.selector("first")->currentLanguage(), "en_US");
  EXPECT_EQ(view.text(), "Hello");
  EXPECT_EQ(view.selector("second")->languages(), kLanguages);
}

TEST_F(VXLanguageSelectorTest, SwitchRetranslatesEachEngineOnceAndNotifiesEverySelector) {
  install();
  TranslatedView one;
  TranslatedView two;
  // Belongs to no QML engine, so it can hear of a switch only from the shared service.
  VXLanguageSelector outsideQml;
  QSignalSpy first(one.selector("first"), &VXLanguageSelector::currentLanguageChanged);
  QSignalSpy second(one.selector("second"), &VXLanguageSelector::currentLanguageChanged);
  QSignalSpy other(two.selector("first"), &VXLanguageSelector::currentLanguageChanged);
  QSignalSpy outside(&outsideQml, &VXLanguageSelector::currentLanguageChanged);
  // Creating the view has already evaluated the binding, so the tests compare differences from
  // this point and not absolute counts.
  const int before1 = one.evaluations.count;
  const int before2 = two.evaluations.count;

  one.selector("second")->setCurrentLanguage("ja_JP");

  EXPECT_EQ(one.text(), "Konnichiwa");
  EXPECT_EQ(two.text(), "Konnichiwa");
  // One evaluation although this engine holds two selectors: retranslation goes by engine, not by
  // selector.
  EXPECT_EQ(one.evaluations.count - before1, 1);
  EXPECT_EQ(two.evaluations.count - before2, 1);
  EXPECT_EQ(first.count(), 1);
  EXPECT_EQ(second.count(), 1);
  EXPECT_EQ(other.count(), 1);
  EXPECT_EQ(outside.count(), 1) << "a selector without engine is still told";
  EXPECT_EQ(outsideQml.currentLanguage(), "ja_JP");

  // Switching back through the other selector adds one more evaluation, which makes two since the
  // baseline.
  one.selector("first")->setCurrentLanguage("en_US");
  EXPECT_EQ(one.text(), "Hello");
  EXPECT_EQ(one.evaluations.count - before1, 2);
}

TEST_F(VXLanguageSelectorTest, TheCurrentLanguageAgainDoesNothing) {
  install();
  TranslatedView view;
  QSignalSpy changed(view.selector("first"), &VXLanguageSelector::currentLanguageChanged);
  const int before = view.evaluations.count;
  // en_US is already current after install(), so neither a signal nor a new evaluation of the
  // binding may follow.
  view.selector("first")->setCurrentLanguage("en_US");
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(view.evaluations.count, before);
}

TEST_F(VXLanguageSelectorTest, AnUnofferedCodeSelectsTheDefaultLanguage) {
  install();
  VXLanguageSelector selector;
  selector.setCurrentLanguage("ja_JP");
  // The spy starts after the switch to ja_JP, so the single signal it counts is the fallback from
  // ja_JP to en_US.
  QSignalSpy changed(&selector, &VXLanguageSelector::currentLanguageChanged);
  selector.setCurrentLanguage("fr_FR");
  EXPECT_EQ(selector.currentLanguage(), "en_US");
  EXPECT_EQ(changed.count(), 1);
}

TEST_F(VXLanguageSelectorTest, AMissingTranslationFileStillCountsAsTheLanguage) {
  VXFramework::installLanguages("en_US", LANG_DIR, {{"en_US", "English"}, {"de_DE", "German"}});
  TranslatedView view;
  // de_DE is on offer, so it becomes current even though no text is loaded for it. Seeing
  // "greeting" and not "Hello" shows that the English translation was taken out.
  view.selector("first")->setCurrentLanguage("de_DE");
  EXPECT_EQ(view.selector("first")->currentLanguage(), "de_DE");
  EXPECT_EQ(view.text(), "greeting") << "untranslated, not the previous language";
}

// Retranslating re-evaluates bindings, and one may make selectors: here the
// switch away from the untranslated text makes fifty while the engines are
// being walked.
TEST_F(VXLanguageSelectorTest, SelectorsMadeWhileRetranslatingDoNotDisturbTheWalk) {
  qmlRegisterType<VXLanguageSelector>("vxframework", 1, 0, "VXLanguageSelector");
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData(
      "import QtQml 2.15\n"
      "import QtQml.Models 2.15\n"
      "import vxframework 1.0\n"
      "Instantiator {\n"
      "  property VXLanguageSelector first: VXLanguageSelector {}\n"
      "  property VXLanguageSelector second: VXLanguageSelector {}\n"
      "  active: qsTr(\"greeting\") !== \"greeting\"\n"
      "  model: 50\n"
      "  delegate: VXLanguageSelector {}\n"
      "}\n",
      QUrl("qrc:/Greeting.qml"));
  const std::unique_ptr<QObject> root(component.create());
  ASSERT_NE(root, nullptr) << component.errorString().toStdString();
  // The text is still untranslated, so the Instantiator is inactive and has made no delegates.
  EXPECT_EQ(root->property("count").toInt(), 0);
  // Loading en_US turns the text into "Hello", which makes active true and creates the fifty
  // selectors inside the retranslation itself.
  install();
  ASSERT_EQ(root->property("count").toInt(), 50);
}

TEST_F(VXLanguageSelectorTest, BeforeInstallingTheEmptyDefaultIsCurrent) {
  VXLanguageSelector selector;
  // SetUp left nothing on offer, so ja_JP is treated like any other unoffered code and the default
  // is selected.
  selector.setCurrentLanguage("ja_JP");
  EXPECT_EQ(selector.currentLanguage(), "");
  EXPECT_TRUE(selector.languages().isEmpty());
}

}  // namespace

#include "VXLanguageSelectorTest.moc"
