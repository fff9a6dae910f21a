/*
 * Ties each selector's lifetime to the service's list and forwards everything else, so a selector
 * holds no language of its own.
 */
#include "VXLanguageSelector.h"

#include "VXLanguageSelectorService.h"

VXLanguageSelector::VXLanguageSelector(QObject* parent) : QObject(parent) {
  VXLanguageSelectorService::instance().addSelector(this);
}

// Has to unregister here, because the service keeps raw pointers and emits currentLanguageChanged
// through them.
VXLanguageSelector::~VXLanguageSelector() {
  VXLanguageSelectorService::instance().removeSelector(this);
}

QString VXLanguageSelector::currentLanguage() const {
  return VXLanguageSelectorService::instance().currentLanguage();
}

void VXLanguageSelector::setCurrentLanguage(const QString& language) {
  VXLanguageSelectorService::instance().setCurrentLanguage(language);
}

QVariantMap VXLanguageSelector::languages() const {
  return VXLanguageSelectorService::instance().languages();
}
