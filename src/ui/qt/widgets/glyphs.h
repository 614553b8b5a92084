#pragma once

#include <QPixmap>

// The pictures on the buttons: 20 x 20, drawn here in the 16 colours of the
// classic palette, without smoothing.
namespace dorventa::ui::qt {

enum class Glyph {
  kScissors,      ///< "Lösche Datei"
  kRedCross,      ///< "Ende", "Abbruch", "Lieber doch nicht..."
  kQuestionMark,  ///< "Info" and the confirmation box's picture
  kBlueBall,      ///< "Konfiguration"
  kUpArrow,       ///< UpMove, UpCopy
  kDownArrow,     ///< DownMove, DownCopy
  kGreenTick,     ///< "OK", "Klar doch !"
};

inline constexpr int kGlyphSize = 20;

/// The glyph's picture, 20 x 20 with a transparent background.
QPixmap GlyphPixmap(Glyph glyph);

}  // namespace dorventa::ui::qt
