/*
 * Builds the information box as a fixed set of centred labels in a frame, with one button that
 * sends the OK command. The texts and their places come from one table, which the constructor
 * walks once, so a line is added or moved there alone.
 */
#include "ui/qt/info.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>

#include "ui/qt/widgets/glyph_button.h"
#include "ui/qt/widgets/look.h"
#include "version.h"

namespace dorventa::ui::qt {

namespace {

constexpr int kClientHeight = 223;

struct InfoLine {
  const char* name;
  const char* text;  // UTF-8, a source text of the form
  int x, y, width, height;
};

constexpr InfoLine kLines[] = {
    {"StaticText1", "", 56, 192, 215, 16},  // the caption, from version.h
    {"StaticText3", QT_TRANSLATE_NOOP("Tinfos", "Dieses Programm darf frei kopiert werden."), 40,
     166, 245, 16},
    {"StaticText5", QT_TRANSLATE_NOOP("Tinfos", "Es wird keine Haftung für Schäden"), 61, 140, 202,
     16},
    {"StaticText6", QT_TRANSLATE_NOOP("Tinfos", "übernommen, die durch Nutzung"), 67, 124, 191, 16},
    {"StaticText7", QT_TRANSLATE_NOOP("Tinfos", "dieser Software entstehen !"), 82, 108, 160, 16},
    {"StaticText2", QT_TRANSLATE_NOOP("Tinfos", "Dorventa - Pflege der Dateibereiche"), 30, 72, 265,
     16},
    {"StaticText4", QT_TRANSLATE_NOOP("Tinfos", "Fehler und Wünsche: siehe README"), 78, 56, 168,
     16},
};

}  // namespace

Tinfos::Tinfos(QWidget* owner)
    : ModalBox(owner, "infos", QCoreApplication::translate("Tinfos", "Infos"),
               QSize(324, kClientHeight), QSize(332, 255), QPoint(212, 196)) {
  auto* frame = new QGroupBox(this);
  frame->setObjectName(QStringLiteral("GroupBox1"));
  // The frame spans y 44 to 216. It takes in the lines, from 56 up to 192 + 16 = 208, and leaves
  // out the button, which ends at 8 + 30 = 38.
  PlaceControl(*frame, kClientHeight, 20, 44, 289, 172);

  for (const InfoLine& line : kLines) {
    // A row with no text shows kCaption, which is not translated. Its length is passed along, so
    // no final zero byte is needed.
    const QString text =
        *line.text != '\0'
            ? QCoreApplication::translate("Tinfos", line.text)
            : QString::fromUtf8(kCaption.data(), static_cast<qsizetype>(kCaption.size()));
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(line.name));
    label->setAlignment(Qt::AlignCenter);
    PlaceControl(*label, kClientHeight, line.x, line.y, line.width, line.height);
    FitTextToWidth(*label);
  }

  auto* ok = new GlyphButton("BitButton1", QCoreApplication::translate("Tinfos", "OK"),
                             Glyph::kGreenTick, this);
  PlaceControl(*ok, kClientHeight, 112, 8, 100, 30);
  connect(ok, &QPushButton::clicked, this, [this] { SendCommand(ModalResult::kOk); });
  ok->setFocus();

  // The labels are the frame's siblings, not its children, so stacking order decides what is drawn
  // on top; the frame goes to the bottom.
  frame->lower();
}

}  // namespace dorventa::ui::qt
