#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

// QML view of the process's user-interface language; every selector reads
// and sets the one language of VXLanguageSelectorService.
class VXLanguageSelector : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString currentLanguage READ currentLanguage WRITE setCurrentLanguage NOTIFY
                 currentLanguageChanged)
  Q_PROPERTY(QVariantMap languages READ languages CONSTANT)

 public:
  explicit VXLanguageSelector(QObject* parent = nullptr);
  ~VXLanguageSelector() override;

  QString currentLanguage() const;
  void setCurrentLanguage(const QString& language);
  QVariantMap languages() const;

 signals:
  void currentLanguageChanged();
};
