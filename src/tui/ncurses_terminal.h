#pragma once

#include <deque>
#include <optional>
#include <string>

#include "tui/terminal.h"

namespace dorventa::tui {

/// The terminal through ncurses (wide characters): colours where the terminal
/// has them and bold, reverse and underline where not; text converted from
/// UTF-8 to the locale's character set where that is not UTF-8, lines drawn with
/// the terminal's own line characters there. Keys come raw (Ctrl-S and Ctrl-C
/// are keys too); the mouse is reported where the terminal does.
class NcursesTerminal : public Terminal {
 public:
  NcursesTerminal();
  ~NcursesTerminal() override;
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  int rows() const override;
  int columns() const override;
  void Clear() override;
  void Put(int row, int column, std::string_view utf8, Style style) override;
  void ShowCursorAt(int row, int column) override;
  void HideCursor() override;
  void Present() override;
  Key Next() override;
  std::optional<Key> Poll(std::chrono::milliseconds wait) override;
  void PutBack(const std::vector<Key>& keys) override;
  bool KeyWaiting() override;
  void Beep() override;

  /// Ends the screen (endwin) before the program writes to its standard error.
  void End();

 private:
  /// Reads one key within `wait_ms` (-1: waits); nothing when none came.
  std::optional<Key> Read(int wait_ms);
  /// Reads a key into the pending ones; false when none came.
  bool ReadInto(int wait_ms);
  void PutCharacter(char32_t code, std::string_view utf8);

  bool ended_ = false;
  bool utf8_ = true;
  bool colours_ = false;
  std::deque<Key> pending_;
  std::optional<Key> after_escape_;  // a key read after Esc that was no Alt
  std::optional<std::pair<int, int>> cursor_;
};

}  // namespace dorventa::tui
