/*
 * Puts styled UTF-8 text on an ncurses screen and turns ncurses input into Key values. Clear and
 * Put change ncurses' buffer, and Present sends it to the terminal. On the way in, Read translates
 * one event, ReadInto queues the result in pending_, Next and Poll take keys from there, and
 * KeyWaiting leaves them in it. The constructor takes over the terminal and End gives it back,
 * once, however often it is called.
 */
#include "tui/ncurses_terminal.h"

#include <iconv.h>
#include <langinfo.h>
#include <ncurses.h>

#include <cstring>

#include "tui/editors.h"
#include "tui/text.h"

namespace dorventa::tui {

namespace {

// Key codes of our own for sequences the terminal description may lack.
constexpr int kAltF1Code = KEY_MAX + 1;
// Numbers above KEY_MAX cannot collide with the key codes ncurses defines itself.
constexpr int kAltF2Code = KEY_MAX + 2;

// How one style looks with and without colours. A colour of -1 is the terminal's own default,
// which works only after use_default_colors. The table's order has to follow Style, since Put uses
// the style's number as the index.
struct Look {
  short foreground;
  short background;
  attr_t colour_attributes;
  attr_t plain_attributes;  // without colours
};

// Indexed by Style.
constexpr Look kLooks[] = {
    {-1, -1, A_NORMAL, A_NORMAL},                            // kNormal
    {COLOR_WHITE, COLOR_BLUE, A_NORMAL, A_UNDERLINE},        // kHeader
    {COLOR_BLACK, COLOR_CYAN, A_BOLD, A_REVERSE | A_BOLD},   // kHeaderActive
    {COLOR_CYAN, -1, A_BOLD, A_BOLD},                        // kDirectory
    {COLOR_BLACK, COLOR_CYAN, A_NORMAL, A_REVERSE},          // kCursor
    {COLOR_BLACK, COLOR_WHITE, A_NORMAL, A_UNDERLINE},       // kCursorIdle
    {COLOR_YELLOW, -1, A_BOLD, A_BOLD},                      // kMarked
    {COLOR_YELLOW, COLOR_CYAN, A_BOLD, A_REVERSE | A_BOLD},  // kMarkedCursor
    {COLOR_BLACK, COLOR_WHITE, A_NORMAL, A_REVERSE},         // kInfo
    {COLOR_BLACK, COLOR_YELLOW, A_NORMAL, A_NORMAL},         // kDescription
    {COLOR_WHITE, -1, A_BOLD, A_BOLD},                       // kKeyName
    {COLOR_BLACK, COLOR_CYAN, A_NORMAL, A_REVERSE},          // kKeyLabel
    {COLOR_BLACK, COLOR_WHITE, A_NORMAL, A_NORMAL},          // kBox
    {COLOR_BLACK, COLOR_WHITE, A_BOLD, A_BOLD},              // kBoxTitle
    {COLOR_RED, COLOR_WHITE, A_BOLD, A_BOLD},                // kBoxQuestion
    {COLOR_WHITE, COLOR_BLUE, A_NORMAL, A_UNDERLINE},        // kField
    {COLOR_BLACK, COLOR_WHITE, A_NORMAL, A_NORMAL},          // kButton
    {COLOR_WHITE, COLOR_BLACK, A_BOLD, A_REVERSE},           // kButtonFocus
    {COLOR_WHITE, COLOR_BLUE, A_NORMAL, A_REVERSE},          // kProgressDone
};

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// One character in the locale's character set, or nothing.
std::optional<std::string> ToLocale(std::string_view utf8) {
  iconv_t cd = iconv_open(nl_langinfo(CODESET), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in(utf8);
  char out[16];
  char* in_at = in.data();
  std::size_t in_left = in.size();
  char* out_at = out;
  std::size_t out_left = sizeof out;
  const std::size_t rc = iconv(cd, &in_at, &in_left, &out_at, &out_left);
  iconv_close(cd);
  // A nonzero result is an error or a count of characters replaced by something similar; both are
  // refused, as is a result that does not fit into `out`. In a Latin-1 locale, C3 A4 gives the one
  // byte E4.
  if (rc != 0 || in_left != 0) return std::nullopt;
  return std::string(out, sizeof out - out_left);
}

// Expects a nonempty unit as SplitCharacters makes it and does not check it again. A single byte
// stands for its own value. For C3 A4 the lead leaves 3, and 3 << 6 with 0x24 gives 0xE4.
char32_t Decode(std::string_view unit) {
  const auto lead = static_cast<unsigned char>(unit[0]);
  if (unit.size() == 1) return lead;
  char32_t code = unit.size() == 2   ? (lead & 0x1Fu)
                  : unit.size() == 3 ? (lead & 0x0Fu)
                                     : (lead & 0x07u);
  for (std::size_t i = 1; i < unit.size(); ++i)
    code = (code << 6) | (static_cast<unsigned char>(unit[i]) & 0x3Fu);
  return code;
}

}  // namespace

NcursesTerminal::NcursesTerminal() {
  utf8_ = LocaleIsUtf8();
  initscr();
  // In raw mode Ctrl+C, Ctrl+Z and the like arrive as keys and raise no signal.
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  // After an Esc, ncurses waits only 25 ms for the rest of a key sequence, so Esc alone reacts
  // without a noticeable delay.
  set_escdelay(25);
  colours_ = has_colors();
  if (colours_) {
    start_color();
    use_default_colors();
    for (std::size_t i = 0; i < std::size(kLooks); ++i) {
      // Pair 0 is reserved by ncurses for the default colours, so the style with index i gets pair
      // i + 1; Put adds the same 1.
      init_pair(static_cast<short>(i + 1), kLooks[i].foreground, kLooks[i].background);
    }
  }
  mousemask(BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED | BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr);
  // Alt with F1 and F2 as xterm sends them, and as Esc in front of F1 and F2.
  define_key("\033[1;3P", kAltF1Code);
  define_key("\033[1;3Q", kAltF2Code);
  define_key("\033\033OP", kAltF1Code);
  define_key("\033\033OQ", kAltF2Code);
  define_key("\033\033[11~", kAltF1Code);
  define_key("\033\033[12~", kAltF2Code);
  curs_set(0);
}

NcursesTerminal::~NcursesTerminal() {
  End();
}

void NcursesTerminal::End() {
  // main calls End and the destructor calls it again; the flag keeps endwin from running twice.
  if (ended_) return;
  ended_ = true;
  endwin();
}

int NcursesTerminal::rows() const {
  return LINES;
}
int NcursesTerminal::columns() const {
  return COLS;
}

void NcursesTerminal::Clear() {
  // Unlike clear(), erase() does not force a full repaint, so the next refresh sends only the
  // cells that changed.
  erase();
}

void NcursesTerminal::PutCharacter(char32_t code, std::string_view utf8) {
  // A UTF-8 terminal takes the bytes as they are, and ASCII is the same in either case. Otherwise
  // the frame and shade characters become ncurses' line graphics, and the rest goes through the
  // locale's character set.
  if (utf8_ || code < 0x80) {
    addnstr(utf8.data(), static_cast<int>(utf8.size()));
    return;
  }
  switch (code) {
    case 0x2500:
      addch(ACS_HLINE);
      return;
    case 0x2502:
      addch(ACS_VLINE);
      return;
    case 0x250C:
      addch(ACS_ULCORNER);
      return;
    case 0x2510:
      addch(ACS_URCORNER);
      return;
    case 0x2514:
      addch(ACS_LLCORNER);
      return;
    case 0x2518:
      addch(ACS_LRCORNER);
      return;
    case 0x2591:
      addch(ACS_CKBOARD);
      return;
    default:
      break;
  }
  const std::optional<std::string> local = ToLocale(utf8);
  if (local && Width(utf8) == 1) {
    addnstr(local->data(), static_cast<int>(local->size()));
  } else {
    // One question mark for each column the character would take, and at least one, so that what
    // follows on the line stays in its place.
    for (std::size_t i = 0; i < std::max<std::size_t>(1, Width(utf8)); ++i) addch('?');
  }
}

void NcursesTerminal::Put(int row, int column, std::string_view utf8, Style style) {
  // A start outside the screen draws nothing, even if part of the text would reach into it.
  if (row < 0 || row >= LINES || column < 0 || column >= COLS) return;
  const Look& look = kLooks[static_cast<std::size_t>(style)];
  if (colours_) {
    attr_set(look.colour_attributes, static_cast<short>(static_cast<int>(style) + 1), nullptr);
  } else {
    attr_set(look.plain_attributes, 0, nullptr);
  }
  // ncurses would carry text past the last column on to the next line, so it is cut to the columns
  // left.
  const std::string_view shown = FitStart(utf8, static_cast<std::size_t>(COLS - column));
  move(row, column);
  for (const std::string& unit : SplitCharacters(shown)) PutCharacter(Decode(unit), unit);
  attr_set(A_NORMAL, 0, nullptr);
}

void NcursesTerminal::ShowCursorAt(int row, int column) {
  // Only noted here, because later calls of Put move ncurses' cursor; Present sets it when the
  // drawing is done.
  cursor_ = {row, column};
}
void NcursesTerminal::HideCursor() {
  cursor_.reset();
}

void NcursesTerminal::Present() {
  if (cursor_) {
    // Behind a text that fills the line the column can equal COLS, where move would fail: on 80
    // columns, 80 becomes 79.
    move(cursor_->first, std::min(cursor_->second, COLS - 1));
    curs_set(1);
  } else {
    curs_set(0);
  }
  refresh();
}

std::optional<Key> NcursesTerminal::Read(int wait_ms) {
  // A negative wait blocks until something arrives, 0 only looks, and a positive number waits that
  // many milliseconds. The setting stays with the window, so it is made anew for each read.
  timeout(wait_ms);
  wint_t c = 0;
  const int kind = get_wch(&c);
  if (kind == ERR) return std::nullopt;
  if (kind == KEY_CODE_YES) {
    switch (c) {
      case KEY_UP:
        return Key::Of(Key::Code::kUp);
      case KEY_DOWN:
        return Key::Of(Key::Code::kDown);
      case KEY_LEFT:
        return Key::Of(Key::Code::kLeft);
      case KEY_RIGHT:
        return Key::Of(Key::Code::kRight);
      case KEY_PPAGE:
        return Key::Of(Key::Code::kPageUp);
      case KEY_NPAGE:
        return Key::Of(Key::Code::kPageDown);
      case KEY_HOME:
      case KEY_A1:
        return Key::Of(Key::Code::kHome);
      case KEY_END:
      case KEY_C1:
      case KEY_LL:
        return Key::Of(Key::Code::kEnd);
      case KEY_ENTER:
        return Key::Of(Key::Code::kEnter);
      case KEY_BACKSPACE:
        return Key::Of(Key::Code::kBackspace);
      case KEY_DC:
        return Key::Of(Key::Code::kDelete);
      case KEY_IC:
        return Key::Of(Key::Code::kInsert);
      case KEY_BTAB:
        return Key::Of(Key::Code::kBackTab);
      case KEY_RESIZE:
        return Key::Of(Key::Code::kResize);
      case kAltF1Code:
        return Key::AltF(1);
      case kAltF2Code:
        return Key::AltF(2);
      case KEY_MOUSE: {
        MEVENT event;
        // An empty Key means that input was used up but stands for no key; ReadInto drops it.
        if (getmouse(&event) != OK) return Key{};
        Key key = Key::Click(event.y, event.x, (event.bstate & BUTTON1_DOUBLE_CLICKED) != 0);
        // Click builds the key as a button press, so a wheel event has to replace the button
        // afterwards.
        if ((event.bstate & BUTTON4_PRESSED) != 0) key.button = Key::Button::kWheelUp;
        if ((event.bstate & BUTTON5_PRESSED) != 0) key.button = Key::Button::kWheelDown;
        return key;
      }
      default:
        break;
    }
    if (c >= static_cast<wint_t>(KEY_F(1)) && c <= static_cast<wint_t>(KEY_F(12))) {
      return Key::F(static_cast<int>(c) - KEY_F0);
    }
    // xterm's Alt with a function key: 48 numbers on.
    if (c >= static_cast<wint_t>(KEY_F(49)) && c <= static_cast<wint_t>(KEY_F(60))) {
      // KEY_F(49) becomes Alt with F1 and KEY_F(60) Alt with F12.
      return Key::AltF(static_cast<int>(c) - KEY_F0 - 48);
    }
    return Key{};
  }
  // These are tested before the Ctrl range below, which they overlap: 0x08, 0x09, 0x0A and 0x0D
  // would otherwise come out as Ctrl with h, i, j and m.
  switch (c) {
    case L'\r':
    case L'\n':
      return Key::Of(Key::Code::kEnter);
    case L'\t':
      return Key::Of(Key::Code::kTab);
    case 0x7F:
    case 0x08:
      return Key::Of(Key::Code::kBackspace);
    case 0x1B: {
      // Esc alone, or Esc in front of a function key (Alt).
      std::optional<Key> next = Read(0);
      if (next && next->Is(Key::Code::kFunction) && (next->number == 1 || next->number == 2)) {
        return Key::AltF(next->number);
      }
      // Read can return one key only, so a key that came right behind the Esc is set aside for
      // ReadInto: Esc followed at once by x gives Esc and then x.
      if (next && !next->Is(Key::Code::kNone)) after_escape_ = *next;
      return Key::Of(Key::Code::kEscape);
    }
    default:
      break;
  }
  // Code 1 is Ctrl+A and 26 is Ctrl+Z, so 3 gives 'c'.
  if (c >= 1 && c <= 26) return Key::Ctrl(static_cast<char>('a' + c - 1));
  if (c < 0x20) return Key{};
  return Key::Char(static_cast<char32_t>(c));
}

// Returns true if any input was read, even when it stood for no key, so pending_ can still be
// empty afterwards and callers test it themselves.
bool NcursesTerminal::ReadInto(int wait_ms) {
  std::optional<Key> key = Read(wait_ms);
  if (!key) return false;
  if (!key->Is(Key::Code::kNone)) pending_.push_back(*key);
  // Queued after the Esc, which keeps the two in the order typed.
  if (after_escape_) pending_.push_back(*after_escape_);
  after_escape_.reset();
  return true;
}

// Keeps reading while the input stands for no key, so the caller gets a real one.
Key NcursesTerminal::Next() {
  while (pending_.empty()) ReadInto(-1);
  Key key = pending_.front();
  pending_.pop_front();
  return key;
}

std::optional<Key> NcursesTerminal::Poll(std::chrono::milliseconds wait) {
  // A single read is made, so input that stands for no key ends the wait early with nothing. Keys
  // already queued are returned without waiting.
  if (pending_.empty()) ReadInto(static_cast<int>(wait.count()));
  if (pending_.empty()) return std::nullopt;
  Key key = pending_.front();
  pending_.pop_front();
  return key;
}

void NcursesTerminal::PutBack(const std::vector<Key>& keys) {
  // Put in front in their own order: a and b put back before a waiting c are read as a, b, c.
  pending_.insert(pending_.begin(), keys.begin(), keys.end());
}

bool NcursesTerminal::KeyWaiting() {
  // Looks without waiting; a key found stays in the queue for Next or Poll.
  if (pending_.empty()) ReadInto(0);
  return !pending_.empty();
}

void NcursesTerminal::Beep() {
  beep();
}

}  // namespace dorventa::tui
