#pragma once

#include <QPushButton>

#include "ui/components.h"
#include "ui/qt/widgets/glyphs.h"

namespace dorventa::ui::qt {

/// A button with a 20 x 20 glyph beside its caption. Its `clicked` signal is the
/// left-mouse-click event; Qt raises it only while the button is enabled.
class GlyphButton : public QPushButton, public ui::Button {
  Q_OBJECT

 public:
  GlyphButton(const char* object_name, const QString& text, Glyph glyph, QWidget* parent);

  void SetEnabled(bool enabled) override { setEnabled(enabled); }
  bool IsEnabled() const override { return isEnabled(); }

  Glyph glyph() const { return glyph_; }

 private:
  Glyph glyph_;
};

}  // namespace dorventa::ui::qt
