#pragma once
// The application's native types as its QML sees them, registered once by
// the application's main and by the QML test runner alike, before the GUI
// application object exists; and the languages handed to the framework.

#include <QString>
#include <QVariantMap>

// The application's four classes under the framework's module
// ("vxframework" 1.0), then its own module ("vqkapp" 1.0), in that order.
void registerApplicationQmlTypes();

inline const QString kDefaultLanguage = QStringLiteral("en_US");
inline const QString kTranslationFolder = QStringLiteral(":/lang");
// Locale code to display name.
QVariantMap applicationLanguages();
