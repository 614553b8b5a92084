#include "ui/qt/widgets/glyph_button.h"

#include <QIcon>

namespace dorventa::ui::qt {

GlyphButton::GlyphButton(const char* object_name, const QString& text, Glyph glyph, QWidget* parent)
    : QPushButton(text, parent), glyph_(glyph) {
  setObjectName(QString::fromLatin1(object_name));
  setIcon(QIcon(GlyphPixmap(glyph)));
  setIconSize(QSize(kGlyphSize, kGlyphSize));
  // Buttons of the forms act when pressed; Return in a box goes to the button
  // that has the focus, not to a default chosen by Qt.
  setAutoDefault(false);
}

}  // namespace dorventa::ui::qt
