/*
 * Plays the terminal for the tests: drawing goes into a grid of cells and keys come from a script.
 * Clear and Put change only the working grid; Present copies it to the shown picture and records
 * its text, and the screen getters read that picture.
 */
#include "fake_terminal.h"

#include <thread>

#include "tui/editors.h"
#include "tui/text.h"

namespace dorventa::tui::testing {

void FakeTerminal::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  cells_.assign(static_cast<std::size_t>(rows),
                std::vector<Cell>(static_cast<std::size_t>(columns)));
  // Goes to the front, so the program learns of the new size before its next scripted key. Before
  // the first picture there is nothing to redraw.
  if (!shown_.empty()) script_.push_front({Key::Of(Key::Code::kResize), {}});
}

void FakeTerminal::Type(std::initializer_list<Key> keys) {
  for (const Key& key : keys) script_.push_back({key, {}});
}

void FakeTerminal::TypeText(std::string_view utf8) {
  for (const std::string& unit : SplitCharacters(utf8)) {
    char32_t code = static_cast<unsigned char>(unit[0]);
    if (unit.size() > 1) {
      // The first byte keeps 5, 4 or 3 bits depending on the length, and each further byte adds 6.
      code = unit.size() == 2 ? (code & 0x1Fu) : unit.size() == 3 ? (code & 0x0Fu) : (code & 0x07u);
      for (std::size_t i = 1; i < unit.size(); ++i) {
        code = (code << 6) | (static_cast<unsigned char>(unit[i]) & 0x3Fu);
      }
    }
    script_.push_back({Key::Char(code), {}});
  }
}

void FakeTerminal::TypeWhenShown(std::string text, const Key& key) {
  // The text is looked for when the key's turn comes, not now.
  script_.push_back({key, std::move(text)});
}

void FakeTerminal::Clear() {
  for (auto& row : cells_) row.assign(static_cast<std::size_t>(columns_), Cell{});
}

void FakeTerminal::Put(int row, int column, std::string_view utf8, Style style) {
  if (row < 0 || row >= rows_ || column < 0) return;
  auto& line = cells_[static_cast<std::size_t>(row)];
  int at = column;
  for (const std::string& unit : SplitCharacters(utf8)) {
    const int width = static_cast<int>(Width(unit));
    if (width == 0) {
      // A character without width joins the cell to its left, so columns stay aligned.
      if (at > 0 && at - 1 < columns_) line[static_cast<std::size_t>(at - 1)].text += unit;
      continue;
    }
    // A wide character at the last column is dropped whole, not halved.
    if (at + width > columns_) break;
    line[static_cast<std::size_t>(at)] = {unit, style};
    // The right half stays empty, so the joined line holds the character once.
    if (width == 2) line[static_cast<std::size_t>(at + 1)] = {"", style};
    at += width;
  }
}

void FakeTerminal::Present() {
  shown_ = cells_;
  screens_.push_back(Screen());
}

std::vector<std::string> FakeTerminal::ScreenLines() const {
  std::vector<std::string> lines;
  for (const auto& row : shown_) {
    std::string line;
    for (const Cell& cell : row) line += cell.text;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string FakeTerminal::Screen() const {
  std::string screen;
  for (const std::string& line : ScreenLines()) screen += line + "\n";
  return screen;
}

Style FakeTerminal::StyleAt(int row, int column) const {
  // The position must lie within the last presented picture; nothing is checked here.
  return shown_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)].style;
}

Key FakeTerminal::Next() {
  if (script_.empty())
    throw OutOfKeys("the program waits for a key the script does not have:\n" + Screen());
  Scripted next = script_.front();
  // Throws before the key is removed, with the screen in the message to show where the script went
  // wrong.
  if (!next.when.empty() && !Shows(next.when)) {
    throw OutOfKeys("the screen does not show \"" + next.when + "\":\n" + Screen());
  }
  script_.pop_front();
  return next.key;
}

std::optional<Key> FakeTerminal::Poll(std::chrono::milliseconds) {
  // No key within the wait: the program goes on with what it does meanwhile.
  if (script_.empty() || (!script_.front().when.empty() && !Shows(script_.front().when))) {
    // The wait is not slept through; yielding lets other threads work.
    std::this_thread::yield();
    return std::nullopt;
  }
  Key key = script_.front().key;
  script_.pop_front();
  return key;
}

void FakeTerminal::PutBack(const std::vector<Key>& keys) {
  // Pushed in reverse, so the first of the keys ends up in front.
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) script_.push_front({*it, {}});
}

}  // namespace dorventa::tui::testing
