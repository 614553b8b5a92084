#include "ui/qt/translation.h"

#include <QCoreApplication>
#include <QTranslator>

namespace dorventa::ui::qt {

bool UseLanguage(l10n::Language language) {
  // One translator for the program's life; it leaves the application's list
  // when it goes.
  static QTranslator english;
  QCoreApplication::removeTranslator(&english);
  if (language == l10n::Language::kGerman) return true;
  if (english.isEmpty() && !english.load(QStringLiteral("dorventa_en"), QStringLiteral(":/i18n"))) {
    return false;
  }
  return QCoreApplication::installTranslator(&english);
}

}  // namespace dorventa::ui::qt
