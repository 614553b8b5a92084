/*
 * Builds the question asked before a file is deleted. The constructor places the controls at fixed
 * positions and connects the two buttons to SendCommand, whose command becomes the answer that the
 * caller gets from RunModal. The texts are set once, so a box serves for a single file.
 */
#include "ui/qt/vf_un2.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>

#include "ui/qt/widgets/glyph_button.h"
#include "ui/qt/widgets/look.h"

namespace dorventa::ui::qt {

namespace {

// Must match the height given to ModalBox, since the controls are placed relative to it. The outer
// size there adds 8 pixels in width and 32 in height for the frame.
constexpr int kClientHeight = 131;

}  // namespace

TMsgBox::TMsgBox(QWidget* owner, const std::string& name, const std::string& dir)
    : ModalBox(owner, "MsgBox", QCoreApplication::translate("TMsgBox", "Frage"),
               QSize(382, kClientHeight), QSize(390, 163), QPoint(148, 267)) {
  auto* frame = new QGroupBox(this);
  frame->setObjectName(QStringLiteral("GroupBox1"));
  PlaceControl(*frame, kClientHeight, 8, 8, 365, 120);

  BitButton1 = new GlyphButton("BitButton1", QCoreApplication::translate("TMsgBox", "Klar doch !"),
                               Glyph::kGreenTick, this);
  PlaceControl(*BitButton1, kClientHeight, 20, 24, 149, 30);
  connect(BitButton1, &QPushButton::clicked, this, [this] { SendCommand(ModalResult::kOk); });

  BitButton2 =
      new GlyphButton("BitButton2", QCoreApplication::translate("TMsgBox", "Lieber doch nicht..."),
                      Glyph::kRedCross, this);
  PlaceControl(*BitButton2, kClientHeight, 212, 24, 149, 30);
  connect(BitButton2, &QPushButton::clicked, this, [this] { SendCommand(ModalResult::kCancel); });

  StaticText1 = new QLabel(QCoreApplication::translate("TMsgBox", "Sind Sie sich sicher ?"), this);
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  StaticText1->setFont(HelvFont(16));
  // The palette is changed as a copy and set again, so the label keeps its other colours.
  QPalette red = StaticText1->palette();
  red.setColor(QPalette::WindowText, kQuestionRed);
  StaticText1->setPalette(red);
  StaticText1->setToolTip(QCoreApplication::translate("TMsgBox", "Frage"));
  PlaceControl(*StaticText1, kClientHeight, 88, 76, 253, 33);
  FitTextToWidth(*StaticText1);

  // The file in question, in the free band between the question and the buttons.
  const QString file = QCoreApplication::translate("TMsgBox", "Datei löschen: %1 in %2")
                           .arg(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                                QString::fromUtf8(dir.data(), static_cast<qsizetype>(dir.size())));
  StaticText2 = new QLabel(this);
  StaticText2->setObjectName(QStringLiteral("StaticText2"));
  StaticText2->setAlignment(Qt::AlignCenter);
  // The line covers 55 to 71, which just fits between the buttons, ending at 24 + 30 = 54, and the
  // picture, starting at 72.
  PlaceControl(*StaticText2, kClientHeight, 20, 55, 341, 16);
  // The label must have its place by now, as its width decides where the text is cut. Cutting in
  // the middle keeps the start of the line and the end of the directory.
  StaticText2->setText(
      StaticText2->fontMetrics().elidedText(file, Qt::ElideMiddle, StaticText2->width()));
  StaticText2->setToolTip(file);

  Picture1 = new QLabel(this);
  Picture1->setObjectName(QStringLiteral("Picture1"));
  Picture1->setPixmap(GlyphPixmap(Glyph::kQuestionMark));
  Picture1->setAlignment(Qt::AlignCenter);
  PlaceControl(*Picture1, kClientHeight, 36, 72, 33, 35);

  // The frame is a sibling of the controls and not their parent, so it has to be put behind them
  // explicitly.
  frame->lower();
  // A deletion is confirmed deliberately: the focus starts on the safe answer.
  BitButton2->setFocus();
}

}  // namespace dorventa::ui::qt
