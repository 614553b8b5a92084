#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

// What the terminal program needs of a terminal: cells to draw into and keys
// to read. ncurses gives the real one (tui/ncurses_terminal.h); the tests use
// a grid of cells and a script of keys.
namespace dorventa::tui {

/// What the operator pressed, or what the terminal reported.
struct Key {
  enum class Code {
    kNone,
    kCharacter,  ///< `character` was typed
    kUp,
    kDown,
    kLeft,
    kRight,
    kPageUp,
    kPageDown,
    kHome,
    kEnd,
    kEnter,
    kTab,
    kBackTab,
    kBackspace,
    kDelete,
    kInsert,
    kEscape,
    kFunction,     ///< function key `number` (1 to 12)
    kAltFunction,  ///< Alt and function key `number`
    kControl,      ///< Ctrl and the letter `character` ('a' to 'z')
    kResize,       ///< the terminal changed its size
    kMouse,        ///< a mouse button at `row`, `column`
  };
  enum class Button { kLeft, kWheelUp, kWheelDown, kOther };

  Code code = Code::kNone;
  char32_t character = 0;
  int number = 0;
  int row = 0;
  int column = 0;
  Button button = Button::kLeft;
  bool double_click = false;

  static Key Char(char32_t c) { return {Code::kCharacter, c}; }
  static Key Of(Code code) { return {code}; }
  static Key F(int n) { return {Code::kFunction, 0, n}; }
  static Key AltF(int n) { return {Code::kAltFunction, 0, n}; }
  static Key Ctrl(char letter) { return {Code::kControl, static_cast<char32_t>(letter)}; }
  static Key Click(int row, int column, bool twice = false) {
    return {Code::kMouse, 0, 0, row, column, Button::kLeft, twice};
  }

  bool Is(Code c) const { return code == c; }
  bool IsChar(char32_t c) const { return code == Code::kCharacter && character == c; }
  bool IsF(int n) const { return code == Code::kFunction && number == n; }
};

/// How a cell looks; the terminal maps each to colours where it has them and
/// to plain attributes (bold, reverse, underline) where not.
enum class Style {
  kNormal,
  kHeader,        ///< a pane's path, the pane not active
  kHeaderActive,  ///< the active pane's path
  kDirectory,     ///< a directory of a pane
  kCursor,        ///< the cursor of the active pane
  kCursorIdle,    ///< the cursor of the other pane
  kMarked,        ///< a marked file
  kMarkedCursor,  ///< a marked file under the active cursor
  kInfo,          ///< the line above the description
  kDescription,   ///< the description lines
  kKeyName,       ///< a key in the key bar
  kKeyLabel,      ///< what the key does
  kBox,           ///< a box's face
  kBoxTitle,      ///< a box's title
  kBoxQuestion,   ///< the question of a box, in red where there are colours
  kField,         ///< an entry field
  kButton,        ///< a box's button
  kButtonFocus,   ///< the button with the focus
  kProgressDone,  ///< the done part of a progress bar
};

/// A grid of cells.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual int rows() const = 0;
  virtual int columns() const = 0;
  /// Blanks every cell.
  virtual void Clear() = 0;
  /// Writes printable UTF-8 (tui::Printable) from `row`, `column` on; what lies
  /// beyond the right edge is cut.
  virtual void Put(int row, int column, std::string_view utf8, Style style) = 0;
  /// Where the text cursor stands (an entry field), or hides it.
  virtual void ShowCursorAt(int row, int column) = 0;
  virtual void HideCursor() = 0;
};

/// A terminal: its cells and its keys.
class Terminal : public Canvas {
 public:
  /// Puts what was drawn on the screen.
  virtual void Present() = 0;
  /// The next key; waits for it.
  virtual Key Next() = 0;
  /// The next key if one comes within `wait`.
  virtual std::optional<Key> Poll(std::chrono::milliseconds wait) = 0;
  /// Keys to be read again before any other, in this order: those typed while
  /// a command ran.
  virtual void PutBack(const std::vector<Key>& keys) = 0;
  /// Whether a key is waiting to be read, so that work for the screen can wait
  /// until the operator has stopped typing.
  virtual bool KeyWaiting() = 0;
  /// The terminal's bell.
  virtual void Beep() = 0;
};

}  // namespace dorventa::tui
