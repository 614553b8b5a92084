#include "ui/qt/translation.h"

#include <QCoreApplication>
#include <QTranslator>

namespace dorventa::ui::qt {

bool UseLanguage(l10n::Language language) {
  // One translator per language for the program's life; each leaves the
  // application's list when it goes. The German one holds only what Qt itself
  // shows (the keys' names in the menus, its message boxes' buttons, the entry
  // fields' context menus): the program's own texts are German.
  static QTranslator english;
  static QTranslator german;
  QCoreApplication::removeTranslator(&english);
  QCoreApplication::removeTranslator(&german);
  const bool to_english = language == l10n::Language::kEnglish;
  QTranslator& translator = to_english ? english : german;
  if (translator.isEmpty() &&
      !translator.load(to_english ? QStringLiteral("dorventa_en") : QStringLiteral("dorventa_de"),
                       QStringLiteral(":/i18n"))) {
    return false;
  }
  return QCoreApplication::installTranslator(&translator);
}

}  // namespace dorventa::ui::qt
