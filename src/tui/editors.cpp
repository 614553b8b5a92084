/*
 * Edits text held as units, each the bytes of one UTF-8 character or a single byte that is part of
 * none. Cursor and scroll therefore count units, while a limit may count bytes and drawing counts
 * columns. Keys go to Handle, which changes the units and the cursor; Draw then settles the scroll
 * so that the cursor is in view, and hands its place to the canvas if the field has the focus.
 */
#include "tui/editors.h"

#include <algorithm>

#include "tui/text.h"

namespace dorventa::tui {

namespace {

// The end is clamped to the number of units, so the default `to` means all the rest, and a `from`
// at or past the end gives an empty text.
std::string Join(const std::vector<std::string>& units, std::size_t from = 0,
                 std::size_t to = std::string::npos) {
  std::string text;
  for (std::size_t i = from; i < std::min(to, units.size()); ++i) text += units[i];
  return text;
}

// Moves `scroll` (the first unit shown) so that the cursor and one cell for it
// fit into `width` cells.
void ScrollToShow(const std::vector<std::string>& units, std::size_t& scroll, std::size_t cursor,
                  int width) {
  // One cell is kept free for the cursor behind the last character: with five one-column units,
  // the cursor at 5 and a width of 5, scroll goes from 0 to 1, since 4 + 1 fits and 5 + 1 does
  // not. A width of zero or less counts as one cell.
  const auto cells = static_cast<std::size_t>(std::max(1, width));
  if (cursor < scroll) scroll = cursor;
  while (scroll < cursor && Width(Printable(Join(units, scroll, cursor))) + 1 > cells) ++scroll;
}

// Shows units [scroll, ...) in `width` cells; returns the column of `cursor`.
int DrawUnits(Canvas& canvas, int row, int column, int width, const std::vector<std::string>& units,
              std::size_t scroll, std::size_t cursor, Style style) {
  const auto cells = static_cast<std::size_t>(std::max(1, width));
  canvas.Put(row, column, Pad(Printable(Join(units, scroll)), cells), style);
  if (cursor < scroll) return column;
  return column + static_cast<int>(Width(Printable(Join(units, scroll, cursor))));
}

// Refuses the control characters below 0x20, DEL and the range 0x80 to 0x9F.
bool Printing(char32_t c) {
  return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0);
}

}  // namespace

std::vector<std::string> SplitCharacters(std::string_view bytes) {
  std::vector<std::string> units;
  for (std::size_t at = 0; at < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    std::size_t length = 1;
    if (lead >= 0xF0 && lead < 0xF8) {
      length = 4;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      length = 3;
    } else if (lead >= 0xC0 && lead < 0xE0) {
      length = 2;
    }
    // The lead byte only promises a length; the bytes must be there and be continuation bytes. C3
    // A4 becomes one unit, but C3 41 becomes C3 alone and then 41. No byte is dropped or changed,
    // so joining the units gives back the input exactly.
    bool whole = at + length <= bytes.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      whole = (static_cast<unsigned char>(bytes[at + k]) & 0xC0) == 0x80;
    }
    if (!whole) length = 1;
    units.emplace_back(bytes.substr(at, length));
    at += length;
  }
  return units;
}

// Neither the limit nor the accept function is applied here, so a text set this way may be longer
// than typing allows.
void LineEditor::SetText(std::string_view bytes) {
  units_ = SplitCharacters(bytes);
  cursor_ = units_.size();
  scroll_ = 0;
}

std::string LineEditor::Text() const {
  return Join(units_);
}

std::size_t LineEditor::Size() const {
  if (counts_ == Limit::kCharacters) return units_.size();
  return Text().size();
}

bool LineEditor::Insert(char32_t character) {
  if (!Printing(character)) return false;
  if (accept_ && !accept_(character)) return false;
  const std::string unit = EncodeUtf8(character);
  const std::size_t grows = counts_ == Limit::kCharacters ? 1 : unit.size();
  // Counted in bytes, a field with 254 of 255 used refuses a character of two bytes but still
  // takes one of a single byte.
  if (Size() + grows > limit_) return false;  // typing beyond the limit is refused
  units_.insert(units_.begin() + static_cast<std::ptrdiff_t>(cursor_), unit);
  ++cursor_;
  return true;
}

bool LineEditor::Handle(const Key& key) {
  switch (key.code) {
    case Key::Code::kCharacter:
      // The key counts as handled even when Insert refuses the character, so the caller does not
      // try it as a command.
      Insert(key.character);
      return true;
    case Key::Code::kLeft:
      if (cursor_ > 0) --cursor_;
      return true;
    case Key::Code::kRight:
      if (cursor_ < units_.size()) ++cursor_;
      return true;
    case Key::Code::kHome:
      cursor_ = 0;
      return true;
    case Key::Code::kEnd:
      cursor_ = units_.size();
      return true;
    case Key::Code::kBackspace:
      if (cursor_ > 0) {
        // The cursor steps back first, so it ends where the removed unit stood.
        units_.erase(units_.begin() + static_cast<std::ptrdiff_t>(--cursor_));
      }
      return true;
    case Key::Code::kDelete:
      if (cursor_ < units_.size())
        units_.erase(units_.begin() + static_cast<std::ptrdiff_t>(cursor_));
      return true;
    default:
      return false;
  }
}

void LineEditor::Draw(Canvas& canvas, int row, int column, int width, bool focus) {
  ScrollToShow(units_, scroll_, cursor_, width);
  const int at = DrawUnits(canvas, row, column, width, units_, scroll_, cursor_, Style::kField);
  if (focus) canvas.ShowCursorAt(row, at);
}

void TextEditor::SetText(std::string_view utf8) {
  lines_.clear();
  std::size_t start = 0;
  // Splits at each LF and also keeps what follows the last one: "a\n" gives "a" and an empty line,
  // and an empty text gives one empty line. So lines_ is never empty, which Handle and Draw rely
  // on when they index it with row_.
  for (;;) {
    const std::size_t end = utf8.find('\n', start);
    lines_.push_back(
        SplitCharacters(utf8.substr(start, end == std::string_view::npos ? end : end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  row_ = 0;
  column_ = 0;
  top_ = 0;
  scroll_ = 0;
}

std::string TextEditor::Text() const {
  std::string text;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) text += '\n';
    text += Join(lines_[i]);
  }
  return text;
}

bool TextEditor::Handle(const Key& key) {
  Line& line = lines_[row_];
  // Moving up or down leaves column_ alone, so it can lie past the end of a shorter line; it is
  // clamped before it serves as an index.
  column_ = std::min(column_, line.size());
  switch (key.code) {
    case Key::Code::kCharacter:
      if (!Printing(key.character)) return true;
      line.insert(line.begin() + static_cast<std::ptrdiff_t>(column_++), EncodeUtf8(key.character));
      return true;
    case Key::Code::kTab:
      // Inserted directly, because Printing would refuse a tab.
      line.insert(line.begin() + static_cast<std::ptrdiff_t>(column_++), "\t");
      return true;
    case Key::Code::kEnter: {
      Line rest(line.begin() + static_cast<std::ptrdiff_t>(column_), line.end());
      // `line` refers into lines_, and the insert below may move its elements, so the line is
      // copied from and shortened before that.
      line.resize(column_);
      lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(row_ + 1), std::move(rest));
      ++row_;
      column_ = 0;
      return true;
    }
    case Key::Code::kBackspace:
      if (column_ > 0) {
        line.erase(line.begin() + static_cast<std::ptrdiff_t>(--column_));
      } else if (row_ > 0) {
        // The text is moved out before the erase, after which `line` no longer refers to this
        // line.
        Line moved = std::move(line);
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(row_));
        --row_;
        // Taken before the moved text is appended, so the cursor stands at the joint of the two
        // lines.
        column_ = lines_[row_].size();
        lines_[row_].insert(lines_[row_].end(), moved.begin(), moved.end());
      }
      return true;
    case Key::Code::kDelete:
      if (column_ < line.size()) {
        line.erase(line.begin() + static_cast<std::ptrdiff_t>(column_));
      } else if (row_ + 1 < lines_.size()) {
        // Joins the next line to this one; the cursor stays where it is, at the joint.
        Line next = std::move(lines_[row_ + 1]);
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(row_ + 1));
        lines_[row_].insert(lines_[row_].end(), next.begin(), next.end());
      }
      return true;
    case Key::Code::kLeft:
      if (column_ > 0) {
        --column_;
      } else if (row_ > 0) {
        --row_;
        column_ = lines_[row_].size();
      }
      return true;
    case Key::Code::kRight:
      if (column_ < line.size()) {
        ++column_;
      } else if (row_ + 1 < lines_.size()) {
        ++row_;
        column_ = 0;
      }
      return true;
    case Key::Code::kUp:
      if (row_ > 0) --row_;
      return true;
    case Key::Code::kDown:
      if (row_ + 1 < lines_.size()) ++row_;
      return true;
    case Key::Code::kPageUp:
      // The step is capped at row_ because the numbers are unsigned: from row 3 with a page of 10
      // it goes to 0 and does not wrap round.
      row_ -= std::min(row_, page_);
      return true;
    case Key::Code::kPageDown:
      row_ = std::min(lines_.size() - 1, row_ + page_);
      return true;
    case Key::Code::kHome:
      column_ = 0;
      return true;
    case Key::Code::kEnd:
      column_ = line.size();
      return true;
    default:
      return false;
  }
}

void TextEditor::Draw(Canvas& canvas, int top, int left, int height, int width, bool focus) {
  // Remembered for Page Up and Page Down, which so move by the height last drawn.
  page_ = static_cast<std::size_t>(std::max(1, height));
  column_ = std::min(column_, lines_[row_].size());
  if (row_ < top_) top_ = row_;
  // Scrolls just far enough to make the cursor's line the last one shown: with a page of 10, row
  // 12 gives top 3, which shows rows 3 to 12.
  if (row_ >= top_ + page_) top_ = row_ - page_ + 1;
  // One sideways scroll for all lines, so that columns stay under each other.
  ScrollToShow(lines_[row_], scroll_, column_, width);
  int cursor_column = left;
  for (int r = 0; r < height; ++r) {
    const std::size_t index = top_ + static_cast<std::size_t>(r);
    if (index >= lines_.size()) {
      canvas.Put(top + r, left, std::string(static_cast<std::size_t>(std::max(0, width)), ' '),
                 Style::kField);
      continue;
    }
    // Lines without the cursor pass scroll_ in its place; the column returned for them is not
    // used.
    const int at = DrawUnits(canvas, top + r, left, width, lines_[index], scroll_,
                             index == row_ ? column_ : scroll_, Style::kField);
    if (index == row_) cursor_column = at;
  }
  if (focus) canvas.ShowCursorAt(top + static_cast<int>(row_ - top_), cursor_column);
}

}  // namespace dorventa::tui
