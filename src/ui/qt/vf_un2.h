#pragma once

#include <string>

#include "ui/qt/widgets/modal_box.h"

class QLabel;

namespace dorventa::ui::qt {

class GlyphButton;

/// The confirmation box "Frage" that each delete command runs: "Klar doch !"
/// sends the OK command, "Lieber doch nicht..." and closing by the frame the
/// Cancel command. Below the question it names the file and its directory
/// ("Datei NAME in DIR"), shortened in the middle when the line is too long for
/// the box; the whole line is its tool tip.
class TMsgBox : public ModalBox {
  Q_OBJECT

 public:
  /// `name` and `dir` are the file system's bytes.
  TMsgBox(QWidget* owner, const std::string& name, const std::string& dir);

 private:
  GlyphButton* BitButton1;
  GlyphButton* BitButton2;
  QLabel* StaticText1;
  QLabel* StaticText2;
  QLabel* Picture1;
};

}  // namespace dorventa::ui::qt
