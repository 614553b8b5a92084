#include "ui/qt/config.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

#include "l10n/localize.h"
#include "platform/codepage.h"
#include "settings/settings_dialog.h"
#include "ui/qt/widgets/glyph_button.h"
#include "ui/qt/widgets/look.h"

namespace dorventa::ui::qt {

namespace {

constexpr int kClientHeight = 101;

// Bytes that are not valid UTF-8 come out as U+FFFD, so for them this conversion cannot be undone;
// PathOf makes up for that.
QString FromBytes(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// `limit` counts UTF-16 units, as QLineEdit does, not bytes. The path fields need a
// ByteLimitValidator as well: "ä" is one unit but two bytes in UTF-8.
QLineEdit* MakeEntry(QWidget* parent, const char* name, int limit, int x, int y, int width) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QString::fromLatin1(name));
  field->setMaxLength(limit);
  field->setFocusPolicy(Qt::StrongFocus);
  PlaceControl(*field, kClientHeight, x, y, width, 20);
  return field;
}

// `text` is one of the form's source texts, marked with QT_TRANSLATE_NOOP.
void MakeLabel(QWidget* parent, const char* name, const char* text, int x, int y, int width) {
  // QT_TRANSLATE_NOOP only marks a text for extraction. The lookup happens here, so the context
  // must stay the one used in the marks.
  auto* label = new QLabel(QCoreApplication::translate("Tconfigform", text), parent);
  label->setObjectName(QString::fromLatin1(name));
  PlaceControl(*label, kClientHeight, x, y, width, 16);
  FitTextToWidth(*label);
}

}  // namespace

// The answer is never Intermediate: QLineEdit drops an edit judged Invalid, so a character outside
// the code page cannot be typed or pasted in.
QValidator::State Cp850Validator::validate(QString& text, int&) const {
  if (text.size() > limit_) return Invalid;
  return platform::Utf8ToCp850(text.toStdString()).has_value() ? Acceptable : Invalid;
}

// With a limit of 4, "äb" (3 bytes) passes and "äöü" (6 bytes) is refused, though it has only
// three characters.
QValidator::State ByteLimitValidator::validate(QString& text, int&) const {
  return text.toUtf8().size() <= limit_ ? Acceptable : Invalid;
}

Tconfigform::Tconfigform(QWidget* owner)
    : ModalBox(owner, "configform", QCoreApplication::translate("Tconfigform", "Konfiguration"),
               QSize(565, kClientHeight), QSize(573, 133), QPoint(120, 249)) {
  const int long_desc_limit = static_cast<int>(settings::kLongDescLimit);
  const int spaces_limit = static_cast<int>(settings::kSpacesLimit);
  const int path_limit = static_cast<int>(settings::kPathLimit);

  MakeLabel(this, "StaticText1", QT_TRANSLATE_NOOP("Tconfigform", "LongDesc-Char:"), 16, 76, 97);
  LongDesc = MakeEntry(this, "LongDesc", long_desc_limit, 128, 72, 89);
  LongDesc->setValidator(new Cp850Validator(long_desc_limit, LongDesc));
  MakeLabel(this, "StaticText2", QT_TRANSLATE_NOOP("Tconfigform", "Spaces vorweg:"), 256, 76, 97);
  Spaces = MakeEntry(this, "Spaces", spaces_limit, 360, 72, 89);
  MakeLabel(this, "StaticText3", QT_TRANSLATE_NOOP("Tconfigform", "Startverzeichnis 1:"), 16, 46,
            107);
  Pfad1 = MakeEntry(this, "Pfad1", path_limit, 128, 44, 321);
  Pfad1->setValidator(new ByteLimitValidator(path_limit, Pfad1));
  MakeLabel(this, "StaticText4", QT_TRANSLATE_NOOP("Tconfigform", "Startverzeichnis 2:"), 16, 18,
            107);
  Pfad2 = MakeEntry(this, "Pfad2", path_limit, 128, 16, 321);
  Pfad2->setValidator(new ByteLimitValidator(path_limit, Pfad2));

  BitButton1 = new GlyphButton("BitButton1", QCoreApplication::translate("Tconfigform", "OK"),
                               Glyph::kGreenTick, this);
  PlaceControl(*BitButton1, kClientHeight, 460, 64, 89, 30);
  connect(BitButton1, &QPushButton::clicked, this, [this] { SendCommand(ModalResult::kOk); });
  BitButton2 = new GlyphButton("BitButton2", QCoreApplication::translate("Tconfigform", "Abbruch"),
                               Glyph::kRedCross, this);
  PlaceControl(*BitButton2, kClientHeight, 460, 16, 89, 30);
  connect(BitButton2, &QPushButton::clicked, this, [this] { SendCommand(ModalResult::kCancel); });

  // Tab goes down the entries in reading order, then to the buttons.
  setTabOrder(LongDesc, Spaces);
  setTabOrder(Spaces, Pfad1);
  setTabOrder(Pfad1, Pfad2);
  setTabOrder(Pfad2, BitButton1);
  setTabOrder(BitButton1, BitButton2);

  // Why the entries were refused: below the form, shown only after a refusal.
  StaticText5 = new QLabel(this);
  StaticText5->setObjectName(QStringLiteral("StaticText5"));
  StaticText5->setWordWrap(true);
  QPalette red = StaticText5->palette();
  red.setColor(QPalette::WindowText, kQuestionRed);
  StaticText5->setPalette(red);
  StaticText5->hide();

  // Needs all four entries in place, since it writes to each of them.
  SetEntries(settings::InitialEntries());
  LongDesc->setFocus();
}

void Tconfigform::ShowRejection(EntryField field, std::string_view text) {
  constexpr int kMargin = 16;
  const int width = this->width() - 2 * kMargin;
  // The text is a message of the program's, in code page 850.
  StaticText5->setText(QString::fromStdString(platform::Cp850ToUtf8(l10n::Localize(text))));
  const int height = StaticText5->heightForWidth(width);
  StaticText5->setGeometry(kMargin, kClientHeight, width, height);
  StaticText5->show();
  // The form keeps its place and size; the line is added below it.
  setFixedSize(this->width(), kClientHeight + height + 8);

  QLineEdit* entry = LongDesc;
  switch (field) {
    case EntryField::kLongDesc:
      entry = LongDesc;
      break;
    case EntryField::kSpaces:
      entry = Spaces;
      break;
    case EntryField::kPfad1:
      entry = Pfad1;
      break;
    case EntryField::kPfad2:
      entry = Pfad2;
      break;
  }
  entry->setFocus();
  entry->selectAll();
}

SettingsEntries Tconfigform::Entries() const {
  SettingsEntries entries;
  // The validator admits only characters that code page 850 holds.
  entries.LongDesc = platform::Utf8ToCp850(LongDesc->text().toStdString()).value_or(std::string());
  entries.Spaces = Spaces->text().toStdString();
  entries.Pfad1 = PathOf(*Pfad1, shown_path1_);
  entries.Pfad2 = PathOf(*Pfad2, shown_path2_);
  return entries;
}

void Tconfigform::SetEntries(const SettingsEntries& entries) {
  // Filled in the order Pfad1, Pfad2, LongDesc, Spaces.
  SetPath(*Pfad1, shown_path1_, entries.Pfad1);
  SetPath(*Pfad2, shown_path2_, entries.Pfad2);
  LongDesc->setText(FromBytes(platform::Cp850ToUtf8(entries.LongDesc)));
  // A stored count outside -9 to 99 (written by other means) is shown whole
  // rather than cut to two characters.
  const QString spaces = FromBytes(entries.Spaces);
  Spaces->setMaxLength(
      std::max(static_cast<int>(settings::kSpacesLimit), static_cast<int>(spaces.size())));
  Spaces->setText(spaces);
}

// `shown` and the field must change together, because PathOf compares them.
void Tconfigform::SetPath(QLineEdit& field, std::string& shown, const std::string& path) {
  shown = path;
  field.setText(FromBytes(path));
  // setText leaves the cursor at the end; moving it to the start shows the beginning of a path too
  // long for the field.
  field.setCursorPosition(0);
}

// Compares texts, so typing something and taking it back still counts as unedited. For the bytes
// 63 61 66 E9 the field shows "caf" and U+FFFD; left alone it yields the same four bytes, where
// encoding the text would turn E9 into EF BF BD.
std::string Tconfigform::PathOf(const QLineEdit& field, const std::string& shown) {
  if (field.text() == FromBytes(shown)) return shown;
  return field.text().toStdString();
}

void Tconfigform::SetCancelEnabled(bool enabled) {
  BitButton2->setEnabled(enabled);
}

}  // namespace dorventa::ui::qt
