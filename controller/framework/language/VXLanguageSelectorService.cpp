/*
 * Switches the language of the whole process in a fixed order: swap the translator, retranslate
 * the engines, store the code, then notify the selectors. The list that selectors join and leave
 * in their constructor and destructor serves both to find the engines and to send the
 * notifications.
 */
#include "VXLanguageSelectorService.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>

#include "VXLanguageSelector.h"

VXLanguageSelectorService& VXLanguageSelectorService::instance() {
  static VXLanguageSelectorService service;
  return service;
}

void VXLanguageSelectorService::install(const QString& defaultLanguage, const QString& directory,
                                        const QVariantMap& languages) {
  defaultLanguage_ = defaultLanguage;
  directory_ = directory;
  languages_ = languages;
  // Comes last because the call reads the three fields set above.
  setCurrentLanguage(defaultLanguage);
}

void VXLanguageSelectorService::setCurrentLanguage(const QString& language) {
  const QString chosen = languages_.contains(language) ? language : defaultLanguage_;
  if (chosen == currentLanguage_) return;
  // The single translator object is reused, so it is taken out before load replaces its contents.
  if (translatorInstalled_) {
    QCoreApplication::removeTranslator(&translator_);
    translatorInstalled_ = false;
  }
  // A missing file leaves the untranslated texts; the language still counts.
  if (translator_.load(QStringLiteral("lang_") + chosen, directory_))
    translatorInstalled_ = QCoreApplication::installTranslator(&translator_);
  retranslateEngines();
  currentLanguage_ = chosen;
  // Copied: a handler may create or destroy selectors.
  const QList<VXLanguageSelector*> selectors = selectors_;
  // The contains test compares addresses only, so a selector deleted by an earlier handler is
  // skipped without being dereferenced.
  for (VXLanguageSelector* selector : selectors)
    if (selectors_.contains(selector)) emit selector->currentLanguageChanged();
}

void VXLanguageSelectorService::retranslateEngines() {
  QList<QQmlEngine*> done;
  // Copied: a retranslated binding may create or destroy selectors.
  const QList<VXLanguageSelector*> selectors = selectors_;
  for (VXLanguageSelector* selector : selectors) {
    if (!selectors_.contains(selector)) continue;
    // A selector that was not created through QML has no context, hence no engine to refresh.
    QQmlContext* context = QQmlEngine::contextForObject(selector);
    QQmlEngine* engine = context != nullptr ? context->engine() : nullptr;
    // Several selectors may share an engine; each engine is retranslated once.
    if (engine == nullptr || done.contains(engine)) continue;
    engine->retranslate();
    done.append(engine);
  }
}

void VXLanguageSelectorService::addSelector(VXLanguageSelector* selector) {
  selectors_.append(selector);
}

void VXLanguageSelectorService::removeSelector(VXLanguageSelector* selector) {
  selectors_.removeOne(selector);
}
