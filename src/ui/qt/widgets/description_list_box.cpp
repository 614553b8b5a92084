/*
 * Keeps each description line in two forms: the text shown, localized and converted to UTF-8, and
 * the original bytes, stored on the item itself. Append writes both and lines() reads back only
 * the bytes, so neither the display language nor the conversion alters what a caller gets back.
 * The items are the only store, so Clear empties both forms at once.
 */
#include "ui/qt/widgets/description_list_box.h"

#include <QPalette>

#include "l10n/localize.h"
#include "platform/codepage.h"
#include "ui/qt/widgets/look.h"

namespace dorventa::ui::qt {

namespace {

constexpr int kLineRole = Qt::UserRole;

}  // namespace

DescriptionListBox::DescriptionListBox(const char* object_name, QWidget* parent)
    : QListWidget(parent) {
  setObjectName(QString::fromLatin1(object_name));
  QPalette colours = palette();
  colours.setColor(QPalette::Base, kDescriptionYellow);
  colours.setColor(QPalette::Text, Qt::black);
  setPalette(colours);
  setFont(SystemVioFont());
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setUniformItemSizes(true);
  // One row per line, never wrapped: a long line is reached by scrolling.
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);
}

void DescriptionListBox::Clear() {
  clear();
}

void DescriptionListBox::Append(std::string_view line) {
  // The row shows the line in the reader's language; the item keeps its bytes.
  auto* item =
      new QListWidgetItem(QString::fromStdString(platform::Cp850ToUtf8(l10n::Localize(line))));
  // QByteArray copies the bytes by their length, so the item does not depend on the caller's view
  // and an embedded zero byte survives.
  item->setData(kLineRole, QByteArray(line.data(), static_cast<qsizetype>(line.size())));
  addItem(item);
}

std::vector<std::string> DescriptionListBox::lines() const {
  std::vector<std::string> result;
  result.reserve(static_cast<std::size_t>(count()));
  for (int row = 0; row < count(); ++row) {
    result.push_back(item(row)->data(kLineRole).toByteArray().toStdString());
  }
  return result;
}

}  // namespace dorventa::ui::qt
