#pragma once

#include "ui/qt/widgets/modal_box.h"

class QLabel;

namespace dorventa::ui::qt {

class GlyphButton;

/// The confirmation box "Frage" that each delete command runs: "Klar doch !"
/// sends the OK command, "Lieber doch nicht..." and closing by the frame the
/// Cancel command. It names no file.
class TMsgBox : public ModalBox {
  Q_OBJECT

 public:
  explicit TMsgBox(QWidget* owner);

 private:
  GlyphButton* BitButton1;
  GlyphButton* BitButton2;
  QLabel* StaticText1;
  QLabel* Picture1;
};

}  // namespace dorventa::ui::qt
