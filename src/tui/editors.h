#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tui/terminal.h"

namespace dorventa::tui {

/// An entry field of one line: typing inserts at the cursor, the cursor keys,
/// Home, End, Backspace and Delete edit. The text is kept as the bytes it was
/// given (a path need not be UTF-8) and as typed (UTF-8).
class LineEditor {
 public:
  /// How the limit counts.
  enum class Limit { kCharacters, kBytes };

  LineEditor(std::size_t limit = 255, Limit counts = Limit::kBytes)
      : limit_(limit), counts_(counts) {}

  /// Which characters may be typed; every printable one unless set.
  void SetAccept(std::function<bool(char32_t)> accept) { accept_ = std::move(accept); }
  void SetText(std::string_view bytes);
  std::string Text() const;
  /// Handles an editing key; false for a key the field does not take.
  bool Handle(const Key& key);
  /// Draws the field into `width` cells, scrolled so that the cursor shows;
  /// with `focus`, the terminal's cursor stands in it.
  void Draw(Canvas& canvas, int row, int column, int width, bool focus);
  std::size_t cursor() const { return cursor_; }

 private:
  std::size_t Size() const;
  bool Insert(char32_t character);

  std::size_t limit_;
  Limit counts_;
  std::function<bool(char32_t)> accept_;
  std::vector<std::string> units_;  // a UTF-8 character, or a byte that is none
  std::size_t cursor_ = 0;
  std::size_t scroll_ = 0;
};

/// A text of several lines to edit, as the description editor's.
class TextEditor {
 public:
  void SetText(std::string_view utf8);
  /// The lines joined by LF.
  std::string Text() const;
  /// Handles an editing key (Enter breaks the line, Tab inserts a tab); false
  /// for a key the editor does not take.
  bool Handle(const Key& key);
  void Draw(Canvas& canvas, int top, int left, int height, int width, bool focus);
  std::size_t row() const { return row_; }
  std::size_t column() const { return column_; }

 private:
  using Line = std::vector<std::string>;
  std::vector<Line> lines_{Line{}};
  std::size_t row_ = 0;
  std::size_t column_ = 0;
  std::size_t top_ = 0;
  std::size_t scroll_ = 0;
  std::size_t page_ = 10;  // the height last drawn
};

/// The characters of UTF-8 text, each as its bytes; a byte that starts no
/// character stands alone.
std::vector<std::string> SplitCharacters(std::string_view bytes);

}  // namespace dorventa::tui
