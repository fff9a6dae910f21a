#pragma once

#include <QList>
#include <QString>
#include <QTranslator>
#include <QVariantMap>

class VXLanguageSelector;

// Owns the installed translator and retranslates every QML engine that
// holds a selector. GUI thread only.
class VXLanguageSelectorService {
 public:
  static VXLanguageSelectorService& instance();

  void install(const QString& defaultLanguage, const QString& directory,
               const QVariantMap& languages);
  QString currentLanguage() const { return currentLanguage_; }
  // A code that is not offered selects the default language.
  void setCurrentLanguage(const QString& language);
  QVariantMap languages() const { return languages_; }

  void addSelector(VXLanguageSelector* selector);
  void removeSelector(VXLanguageSelector* selector);

 private:
  VXLanguageSelectorService() = default;

  void retranslateEngines();

  QString currentLanguage_;
  QList<VXLanguageSelector*> selectors_;  // in creation order
  QTranslator translator_;
  bool translatorInstalled_ = false;
  QString defaultLanguage_;
  QString directory_;
  QVariantMap languages_;
};
