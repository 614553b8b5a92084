#pragma once

#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tui/terminal.h"

namespace dorventa::tui::testing {

/// A terminal without a terminal: a grid of cells that keeps what was last
/// shown, and a script of keys. A key may wait until the screen shows a text,
/// as an operator waits for a box before he answers it.
class FakeTerminal : public Terminal {
 public:
  /// Raised when the program reads a key that the script does not have, or
  /// one whose text is not on the screen when the program waits for it.
  struct OutOfKeys : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  FakeTerminal(int rows = 24, int columns = 80) { Resize(rows, columns); }

  /// The terminal takes another size; the next key reports it.
  void Resize(int rows, int columns);

  void Type(std::initializer_list<Key> keys);
  void Type(const Key& key) { Type({key}); }
  /// Each character of the UTF-8 text as a key.
  void TypeText(std::string_view utf8);
  /// `key` once the screen shows `text`.
  void TypeWhenShown(std::string text, const Key& key);

  /// The screen as last shown, one line per row, without trailing blanks.
  std::string Screen() const;
  std::vector<std::string> ScreenLines() const;
  bool Shows(std::string_view text) const { return Screen().find(text) != std::string::npos; }
  /// Every screen shown so far.
  const std::vector<std::string>& screens() const { return screens_; }
  /// The style of the cell as last shown.
  Style StyleAt(int row, int column) const;
  int beeps() const { return beeps_; }
  bool script_empty() const { return script_.empty(); }

  int rows() const override { return rows_; }
  int columns() const override { return columns_; }
  void Clear() override;
  void Put(int row, int column, std::string_view utf8, Style style) override;
  void ShowCursorAt(int, int) override {}
  void HideCursor() override {}
  void Present() override;
  Key Next() override;
  std::optional<Key> Poll(std::chrono::milliseconds wait) override;
  void PutBack(const std::vector<Key>& keys) override;
  bool KeyWaiting() override { return false; }
  void Beep() override { ++beeps_; }

 private:
  struct Scripted {
    Key key;
    std::string when;  // empty: at once
  };
  struct Cell {
    std::string text = " ";
    Style style = Style::kNormal;
  };

  int rows_ = 0;
  int columns_ = 0;
  std::vector<std::vector<Cell>> cells_;
  std::vector<std::vector<Cell>> shown_;
  std::vector<std::string> screens_;
  std::deque<Scripted> script_;
  int beeps_ = 0;
};

}  // namespace dorventa::tui::testing
