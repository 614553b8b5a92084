/*
 * Shows a counter that the operator can read and copy but not edit; SetText takes code page 850
 * bytes and converts them for Qt, while the constructor's placeholder needs no conversion.
 */
#include "ui/qt/widgets/counter_field.h"

#include <QPalette>

#include "platform/codepage.h"

namespace dorventa::ui::qt {

CounterField::CounterField(const char* object_name, QWidget* parent) : QLineEdit(parent) {
  setObjectName(QString::fromLatin1(object_name));
  setReadOnly(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Base, Qt::white);
  colours.setColor(QPalette::Text, Qt::black);
  setPalette(colours);
  setText(QStringLiteral("n/a"));
}

void CounterField::SetText(std::string_view text) {
  setText(QString::fromStdString(platform::Cp850ToUtf8(text)));
}

}  // namespace dorventa::ui::qt
