/*
 * Drives the two-pane terminal screen: keys and clicks become cursor moves, directory changes and
 * calls on the form's handlers, and the panes are drawn from what those leave behind. Run
 * alternates between Idle and Handle; Handle offers a key to a running quick search first, then to
 * the cursor moves, then to the commands. A cursor move merely raises a flag in to_show_, and Idle
 * does the costlier lookup of the file once no key waits. Command compares counters from before
 * and after a handler to decide whether its outcome also needs a box. DrawBar records where the
 * key labels lie, and HandleMouse resolves clicks against that record.
 */
#include "tui/app.h"

#include <malloc.h>

#include <algorithm>
#include <exception>

#include "catalog/messages.h"
#include "platform/codepage.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "tui/text.h"
#include "ui/area_check_session.h"

namespace dorventa::tui {

namespace {

constexpr const char* kDivider = "\u2502";

// The last character of UTF-8 text taken off.
void PopCharacter(std::string& text) {
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
  // The loop has removed the continuation bytes (10xxxxxx), so this takes the lead byte or a plain
  // ASCII character. For "aü", bytes 61 C3 BC, the loop drops BC and this line C3, which leaves
  // "a". Empty text stays empty.
  if (!text.empty()) text.pop_back();
}

// "/a/b" gives "b" and a text without a slash comes back whole. A path that ends in a slash gives
// an empty name, which GoUp avoids by returning early for "/".
std::string LastComponent(const std::string& dir) {
  const std::size_t slash = dir.find_last_of('/');
  return slash == std::string::npos ? dir : dir.substr(slash + 1);
}

}  // namespace

// Fixed messages must match whole, while an undo or redo line is known by its beginning, since the
// command's name follows. The comparison is on the raw code page 850 bytes, so lines have to be
// passed in before any conversion to UTF-8. The literal with \x81 is split because the next
// letter, c, is a hex digit and would otherwise be read as part of the escape.
bool IsSuccessLine(std::string_view cp850) {
  namespace messages = catalog::messages;
  for (std::string_view done :
       {messages::kMoved, messages::kCopied, messages::kDeleted, messages::kDeletedRdc,
        messages::kDeletedBbs, messages::kDeletedBoth, messages::kRenamed,
        messages::kDescriptionWritten, messages::kStopped}) {
    if (cp850 == done) return true;
  }
  // An undo or redo that went through names the command.
  if (cp850.starts_with("R\x81"
                        "ckg\x84ngig gemacht: ") ||
      cp850.starts_with("Wiederholt: "))
    return true;
  // Batch messages begin with a count. The number is parsed and the whole line compared with what
  // the catalogue produces for that number, so a line that merely starts with digits does not
  // pass. An empty line or one of digits alone gives npos and is no success; the limit of nine
  // digits keeps stoul from overflowing.
  const std::size_t digits = cp850.find_first_not_of("0123456789");
  if (digits == 0 || digits == std::string_view::npos || digits > 9) return false;
  const auto files = static_cast<std::size_t>(std::stoul(std::string(cp850.substr(0, digits))));
  return cp850 == messages::BatchMoved(files) || cp850 == messages::BatchCopied(files) ||
         cp850 == messages::BatchDeleted(files);
}

void PrepareForLargeListings() {
  constexpr int kLargest = 256 * 1024 * 1024;
  mallopt(M_MMAP_THRESHOLD, kLargest);
  // Free memory at the top of the heap goes back to the system once it exceeds this threshold;
  // below it, the process keeps the memory for the next listing.
  mallopt(M_TRIM_THRESHOLD, kLargest);
}

// Three rows are fixed: the paths, the info row and the key bar. At 24 x 80 the description gets
// (24 - 3) / 3 = 7 rows and the lists 24 - 3 - 7 = 14, so the info row is 15, the description
// fills 16 to 22 and the bar is row 23. The left pane is 79 / 2 = 39 columns wide, column 39 is
// the divider and the right pane takes the 40 from column 40 on.
ScreenLayout LayoutFor(int rows, int columns) {
  ScreenLayout layout;
  layout.too_small = rows < kMinRows || columns < kMinColumns;
  // The upper bound of 12 is reached at 39 rows; beyond that, further rows go to the lists.
  layout.description_rows = std::clamp((rows - 3) / 3, 3, 12);
  layout.list_top = 1;
  // At least one row even when too_small is set, because key handling still uses the layout then,
  // although Draw does not get as far as the panes.
  layout.list_rows = std::max(1, rows - 3 - layout.description_rows);
  layout.left_width = (columns - 1) / 2;
  layout.right_left = layout.left_width + 1;
  layout.right_width = columns - layout.right_left;
  layout.info_row = layout.list_top + layout.list_rows;
  layout.description_top = layout.info_row + 1;
  layout.bar_row = rows - 1;
  return layout;
}

// The cast comes first so that an I/O error is reported with its operation, path and cause instead
// of the general text. A null pointer is allowed: the cast yields null and the text for an unknown
// error is used.
std::string FatalErrorText(const std::exception* error) {
  std::string what;
  if (const auto* io = dynamic_cast<const platform::IoError*>(error)) {
    what =
        Format(Tr("Ein-/Ausgabefehler: %1 '%2': %3"), {io->operation(), io->path(), io->cause()});
  } else if (error != nullptr) {
    what = Format(Tr("Fehler: %1"), {error->what()});
  } else {
    what = Tr("Unbekannter Fehler");
  }
  // The blank line survives in the box: Fatal splits the text at each newline and so passes on an
  // empty line.
  return what + "\n\n" + Tr("Das Programm wird beendet.");
}

// The panes take the volume list from services_ and not from the parameter, which has been moved
// from by then. This relies on services_ being declared before left_ and right_, since members are
// initialised in the order of declaration.
TuiApp::TuiApp(platform::FileSystem& fs, settings::SettingsFile& settings, Terminal& terminal,
               AppServices services)
    : fs_(fs),
      settings_(settings),
      display_(terminal),
      services_(std::move(services)),
      left_(fs, services_.volumes),
      right_(fs, services_.volumes),
      boxes_(display_),
      runner_(display_) {
  // form_ is declared after the panes, buttons, boxes and runner it is built from, so these exist
  // before it and are destroyed after it. Keep that order when adding members.
  form_ =
      std::make_unique<ui::TForm1>(fs, settings,
                                   ui::WindowControls{left_.controls(), right_.controls(), up_move_,
                                                      down_move_, up_copy_, down_copy_},
                                   boxes_, &runner_);
}

TuiApp::~TuiApp() = default;

ScreenLayout TuiApp::Layout() const {
  const Terminal& terminal = display_.terminal();
  return LayoutFor(terminal.rows(), terminal.columns());
}

void TuiApp::Start(const std::optional<std::string>& left,
                   const std::optional<std::string>& right) {
  Display::Scope scope(display_, *this);
  form_->Form1OnSetupShow();
  const std::optional<std::string>* given[] = {&left, &right};
  for (ui::Pane side : {ui::Pane::kUpper, ui::Pane::kLower}) {
    const std::optional<std::string>& dir = *given[side == ui::Pane::kUpper ? 0 : 1];
    // A side without a given directory keeps what the setup step above left in its pane.
    if (!dir) continue;
    ui::PaneControls c = pane(side).controls();
    c.drive.SelectVolumeOf(*dir);
    c.directories.SetDirectory(*dir);
    form_->DirectoryListOnItemSelected(side);
  }
  // No key has moved a cursor yet, so both flags are raised by hand; the first Idle then shows the
  // file under each cursor.
  Moved(ui::Pane::kUpper);
  Moved(ui::Pane::kLower);
}

int TuiApp::Run() {
  Display::Scope scope(display_, *this);
  for (;;) {
    try {
      // Keys that are already waiting go first. If three Down keys are queued, the flag is raised
      // three times but the file is looked up once, so a held arrow key does not lag behind.
      if (!display_.terminal().KeyWaiting()) Idle();
      const Key key = display_.NextKey();
      if (!Handle(key)) {
        browsing_.reset();
        return 0;
      }
    } catch (const std::exception& error) {
      // The catalogue scope is closed before the box opens, as it is on the normal way out, so it
      // is not held while the box is shown.
      browsing_.reset();
      return Fatal(&error);
    }
  }
}

// Keeps the text in fatal_text_ so that it can still be read after the run. It opens a display
// scope of its own and thus does not depend on Run's being open.
int TuiApp::Fatal(const std::exception* error) {
  fatal_text_ = FatalErrorText(error);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = fatal_text_.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(fatal_text_.substr(start, end - start));
  }
  // The loop stops at the last newline, so the rest is added here; a text without a newline
  // becomes a single line.
  lines.push_back(fatal_text_.substr(start));
  Display::Scope scope(display_, *this);
  ShowMessage(display_, "Exception occured", lines);
  return kFatalStatus;
}

void TuiApp::Idle() {
  // Opened lazily and kept over many rounds. Handle closes it for keys that do more than browse,
  // and the next Idle starts a new one.
  if (!browsing_) browsing_.emplace();
  for (ui::Pane side : {ui::Pane::kUpper, ui::Pane::kLower}) {
    bool& due = to_show_[side == ui::Pane::kUpper ? 0 : 1];
    if (!due) continue;
    // Cleared before the handler runs, so that a request raised during the call would be kept for
    // the next round.
    due = false;
    // Rename and Describe put the same cursor scope around their handlers; deleting and
    // transferring run without it.
    PaneModel::CursorScope cursor(pane(side));
    form_->FileListOnSelectionChanged(side);
  }
}

// The position in this list is the id that DrawBar stores with a label and HandleMouse uses as an
// index. The order is also a priority: DrawBar stops at the first label that does not fit, so the
// last entries are the first to go on a narrow terminal.
std::vector<TuiApp::BarKey> TuiApp::BarKeys() const {
  return {
      {Key::F(2), "F2", Tr("Umbenennen")},
      {Key::F(4), "F4", Tr("Beschreibung")},
      {Key::F(5), "F5", Tr("Kopieren")},
      {Key::F(6), "F6", Tr("Verschieben")},
      {Key::F(8), "F8", Tr("L\u00f6schen")},
      {Key::F(9), "F9", Tr("Pr\u00fcfen")},
      {Key::F(10), "F10", Tr("Ende")},
      {Key::F(1), "F1", Tr("Hilfe")},
      {Key::Of(Key::Code::kInsert), "Ins", Tr("Markieren")},
      {Key::Char('/'), "/", Tr("Suchen")},
  };
}

namespace {

// Keys that only move a cursor, mark, search or switch panes: they read no
// directory anew and change nothing.
bool OnlyBrowses(const Key& key, bool searching) {
  switch (key.code) {
    case Key::Code::kUp:
    case Key::Code::kDown:
    case Key::Code::kPageUp:
    case Key::Code::kPageDown:
    case Key::Code::kHome:
    case Key::Code::kEnd:
    case Key::Code::kTab:
    case Key::Code::kBackTab:
    case Key::Code::kLeft:
    case Key::Code::kRight:
    case Key::Code::kInsert:
    case Key::Code::kResize:
      return true;
    case Key::Code::kCharacter:
      // While a search runs, each character is search text, even q. Outside it, just the marking
      // keys and the start of a search leave the scope open.
      return searching || key.character == ' ' || key.character == '*' || key.character == '/';
    case Key::Code::kBackspace:
    case Key::Code::kEnter:
    case Key::Code::kEscape:
      return searching;
    case Key::Code::kMouse:
      // A single click on the key bar counts as browsing here, but HandleMouse passes the key
      // behind the label to Handle, where it is judged again.
      return !key.double_click;
    default:
      return false;
  }
}

}  // namespace

bool TuiApp::Handle(const Key& key) {
  // Has to come before the dispatch, so that a command does not run inside the scope with names
  // read earlier.
  if (!OnlyBrowses(key, search_.has_value())) browsing_.reset();
  if (search_) return HandleSearch(key);
  if (HandleMove(key)) return true;
  PaneModel& p = pane(active_);
  switch (key.code) {
    case Key::Code::kTab:
    case Key::Code::kBackTab:
      active_ = Other(active_);
      break;
    case Key::Code::kLeft:
      active_ = ui::Pane::kUpper;
      break;
    case Key::Code::kRight:
      active_ = ui::Pane::kLower;
      break;
    case Key::Code::kEnter:
      Open(active_);
      break;
    case Key::Code::kBackspace:
      GoUp(active_);
      break;
    case Key::Code::kInsert:
      // Marking and then stepping down lets a repeated key mark consecutive entries.
      p.ToggleMark();
      p.MoveBy(1);
      Moved(active_);
      break;
    case Key::Code::kDelete:
      Command([this] { form_->DeleteFile(active_); });
      break;
    case Key::Code::kCharacter:
      if (key.character == ' ') {
        p.ToggleMark();
        p.MoveBy(1);
        Moved(active_);
      } else if (key.character == '*') {
        p.InvertMarks();
      } else if (key.character == '/') {
        // An engaged but empty string means that a search runs with nothing typed yet; without a
        // search the optional holds no value.
        search_ = std::string();
      } else if (key.character == 'q') {
        return false;
      }
      break;
    case Key::Code::kFunction:
      return HandleFunctionKey(key.number);
    case Key::Code::kAltFunction:
      if (key.number == 1) ChooseVolume(ui::Pane::kUpper);
      if (key.number == 2) ChooseVolume(ui::Pane::kLower);
      break;
    case Key::Code::kControl:
      if (key.character == 'r') Reread();
      // Undo and redo, as in the window.
      if (key.character == 'z') Command([this] { form_->UndoLast(false); });
      if (key.character == 'y') Command([this] { form_->UndoLast(true); });
      if (key.character == 'c') return false;  // as q: the terminal delivers it as a key
      break;
    case Key::Code::kMouse:
      return HandleMouse(key);
    default:
      break;
  }
  return true;
}

bool TuiApp::HandleMove(const Key& key) {
  PaneModel& p = pane(active_);
  // One row less than the list shows, so that a line of the old page stays visible: with 14 rows a
  // page is 13 entries. A list of one row still moves by 1.
  const long page = std::max(1, Layout().list_rows - 1);
  switch (key.code) {
    case Key::Code::kUp:
      p.MoveBy(-1);
      break;
    case Key::Code::kDown:
      p.MoveBy(1);
      break;
    case Key::Code::kPageUp:
      p.MoveBy(-page);
      break;
    case Key::Code::kPageDown:
      p.MoveBy(page);
      break;
    case Key::Code::kHome:
      p.MoveTo(0);
      break;
    case Key::Code::kEnd:
      // The size is unsigned, so subtracting 1 for an empty pane would wrap round to a huge index.
      p.MoveTo(p.size() == 0 ? 0 : p.size() - 1);
      break;
    default:
      return false;
  }
  Moved(active_);
  return true;
}

bool TuiApp::HandleFunctionKey(int number) {
  switch (number) {
    case 1:
      ShowKeys();
      break;
    case 2:
      Rename();
      break;
    case 4:
      Describe();
      break;
    case 5:
      Transfer(ui::TransferMode::kCopy);
      break;
    case 6:
      Transfer(ui::TransferMode::kMove);
      break;
    case 8:
      form_->DeleteFile(active_);
      break;
    case 9:
      Check();
      break;
    case 10:
      return false;
    default:
      break;
  }
  return true;
}

bool TuiApp::HandleSearch(const Key& key) {
  PaneModel& p = pane(active_);
  switch (key.code) {
    case Key::Code::kCharacter: {
      // The longer text is tried before it is stored. With "re" typed and no name starting with
      // "rex", an x beeps and the search stays at "re".
      const std::string wanted = *search_ + EncodeUtf8(key.character);
      if (p.FindPrefix(wanted)) {
        search_ = wanted;
        Moved(active_);
      } else {
        display_.terminal().Beep();
      }
      return true;
    }
    case Key::Code::kBackspace:
      PopCharacter(*search_);
      // Removing the last character leaves the search running with empty text and the cursor where
      // it is; Enter or Escape ends it.
      if (!search_->empty() && p.FindPrefix(*search_)) Moved(active_);
      return true;
    case Key::Code::kEnter:
    case Key::Code::kEscape:
      search_.reset();
      return true;
    case Key::Code::kResize:
      return true;
    default:
      // Any other key ends the search and does what it does.
      search_.reset();
      // search_ must be reset before this call, or Handle would send the key straight back here
      // without end.
      return Handle(key);
  }
}

bool TuiApp::HandleMouse(const Key& key) {
  const ScreenLayout layout = Layout();
  if (key.button == Key::Button::kWheelUp || key.button == Key::Button::kWheelDown) {
    // The wheel moves the active pane by three entries, whichever pane the pointer is over.
    pane(active_).MoveBy(key.button == Key::Button::kWheelUp ? -3 : 3);
    Moved(active_);
    return true;
  }
  if (key.button != Key::Button::kLeft) return true;
  if (key.row == layout.bar_row) {
    // While the search prompt is shown DrawBar leaves no spots, so a click on the bar then ends
    // the search and does nothing else.
    const int id = ButtonAt(bar_spots_, key.row, key.column);
    // Goes through Handle like a typed key, so a click on F10 returns false and ends the program.
    if (id >= 0) return Handle(BarKeys()[static_cast<std::size_t>(id)].key);
    return true;
  }
  // Clicks on the divider, the info row and the description are ignored and do not change the
  // active pane.
  if (key.row < 0 || key.row >= layout.info_row || key.column == layout.left_width) return true;
  const ui::Pane side = key.column < layout.left_width ? ui::Pane::kUpper : ui::Pane::kLower;
  active_ = side;
  if (key.row < layout.list_top) return true;
  PaneModel& p = pane(side);
  // Uses the same TopFor call as DrawPane, so the entry hit is the one drawn there. With entry 20
  // at the top, a click on row 5 gives 20 + (5 - 1) = 24. A click below the last entry still
  // activates the pane.
  const std::size_t index = p.TopFor(static_cast<std::size_t>(layout.list_rows)) +
                            static_cast<std::size_t>(key.row - layout.list_top);
  if (index >= p.size()) return true;
  p.MoveTo(index);
  Moved(side);
  if (key.double_click && p.entry(index).is_directory) Open(side);
  return true;
}

void TuiApp::Open(ui::Pane side) {
  PaneModel& p = pane(side);
  const PaneEntry* entry = p.CursorEntry();
  if (entry == nullptr || !entry->is_directory) return;
  // Left to GoUp rather than joined to the path, so that the cursor ends up on the directory just
  // left.
  if (entry->name == "..") {
    GoUp(side);
    return;
  }
  p.SetDirectory(platform::JoinPath(p.directory(), entry->name));
  form_->DirectoryListOnItemSelected(side);
  Moved(side);
}

void TuiApp::GoUp(ui::Pane side) {
  PaneModel& p = pane(side);
  if (p.directory() == "/") return;
  // Read before SetDirectory changes the path. From "/a/b" the pane goes to "/a" and the cursor is
  // put on "b", after the handler has dealt with the new directory.
  const std::string from = LastComponent(p.directory());
  p.SetDirectory(ParentOf(p.directory()));
  form_->DirectoryListOnItemSelected(side);
  p.Focus(from);
  Moved(side);
}

// Compares counts, not texts, so an outcome that repeats the previous wording is noticed too. If
// the clears go from 4 to 5 and the error count stays the same, the lines are examined. An
// exception from the handler skips all this and reaches Run's catch.
void TuiApp::Command(const std::function<void()>& run) {
  const int clears = left_.clears() + right_.clears();
  const int errors = boxes_.errors_shown();
  run();
  // Nothing shown, or shown in the error box already.
  if (left_.clears() + right_.clears() == clears || boxes_.errors_shown() != errors) return;
  std::vector<std::string> refusals;
  // The active pane's lines come first. A refusal that stands in both panes is listed once.
  for (ui::Pane side : {active_, Other(active_)}) {
    for (const std::string& line : pane(side).lines()) {
      if (IsSuccessLine(line)) continue;
      const std::string shown = DescriptionLine(line);
      if (std::find(refusals.begin(), refusals.end(), shown) == refusals.end()) {
        refusals.push_back(shown);
      }
    }
  }
  if (refusals.empty()) return;
  display_.terminal().Beep();
  ShowMessage(display_, Tr("Fehler"), refusals);
}

void TuiApp::Transfer(ui::TransferMode mode) {
  Command([this, mode] { form_->TransferFile(active_, Other(active_), mode); });
}

void TuiApp::ShowKeys() {
  ShowMessage(
      display_, Tr("Hilfe"),
      {Tr("Pfeile, Bild auf/ab, Pos1, Ende: bewegen; Tab: andere H\u00e4lfte"),
       Tr("Eingabe: Verzeichnis \u00f6ffnen; R\u00fcckschritt: eine Ebene h\u00f6her"),
       Tr("Einfg, Leertaste: markieren; *: Marken umkehren; /: Schnellsuche"),
       Tr("F5 Kopieren, F6 Verschieben: in die andere H\u00e4lfte"),
       Tr("F8 oder Entf: L\u00f6schen; F2: Umbenennen; F4: Beschreibung bearbeiten"),
       Tr("F9: Bereich pr\u00fcfen; Strg-R: neu einlesen"),
       Tr("Alt-F1, Alt-F2: Laufwerk der linken, rechten H\u00e4lfte"), Tr("F10 oder q: Ende")});
}

void TuiApp::Rename() {
  PaneModel& p = pane(active_);
  {
    // The inner block closes this scope before Focus places the cursor below.
    PaneModel::CursorScope cursor(p);
    Command([this] { form_->RenameFile(active_); });
  }
  // The renamed file keeps the cursor under its new name.
  if (const std::optional<std::string>& name = boxes_.last_new_name()) p.Focus(*name);
}

void TuiApp::Describe() {
  PaneModel::CursorScope cursor(pane(active_));
  Command([this] { form_->EditDescription(active_); });
}

void TuiApp::Check() {
  ui::AreaCheckSession session(fs_, settings_, pane(active_).directory(), services_.describe,
                               CurrentLanguage());
  RunAreaCheck(display_, session);
  // Repairs change the lists: the panes show what is there now.
  Reread();
}

void TuiApp::ChooseVolume(ui::Pane side) {
  PaneModel& p = pane(side);
  const std::optional<std::string> picked = PickVolume(
      display_, services_.volumes ? services_.volumes() : std::vector<std::string>{}, p.volume());
  if (!picked) return;
  active_ = side;
  p.ChooseVolume(*picked);
  form_->DriveComboOnSelectListItem(side);
  Moved(side);
}

// Calls the handler that also follows a change of directory, for both panes, since the inactive
// one may show the directory that was just changed. The flags are raised because the file under a
// cursor may be another one now.
void TuiApp::Reread() {
  for (ui::Pane side : {ui::Pane::kUpper, ui::Pane::kLower}) {
    form_->DirectoryListOnItemSelected(side);
    Moved(side);
  }
}

// ---------------------------------------------------------------------------
// Drawing

void TuiApp::Draw(Canvas& canvas) {
  // Measured from the canvas being drawn on, so the parts fit it.
  const ScreenLayout layout = LayoutFor(canvas.rows(), canvas.columns());
  if (layout.too_small) {
    const std::string text = Format(Tr("Das Terminal ist zu klein: mindestens %1 x %2"),
                                    {std::to_string(kMinColumns), std::to_string(kMinRows)});
    for (const std::string& line :
         Wrap(text, static_cast<std::size_t>(std::max(1, canvas.columns())))) {
      canvas.Put(std::max(0, canvas.rows() / 2), 0, line, Style::kNormal);
      // One line has to do: the first that Wrap returns, in the middle row.
      break;
    }
    return;
  }
  DrawPane(canvas, ui::Pane::kUpper, layout);
  DrawPane(canvas, ui::Pane::kLower, layout);
  for (int row = 0; row < layout.info_row; ++row) {
    canvas.Put(row, layout.left_width, kDivider, Style::kNormal);
  }

  // The file under the active cursor: its name, the marks, its counter.
  PaneModel& p = pane(active_);
  const int columns = canvas.columns();
  const std::string counter = "ReqDLCnt: " + Printable(platform::Cp850ToUtf8(p.counter())) + " ";
  std::string middle;
  if (p.marked_count() > 0) middle = Format(Tr("%1 markiert"), {std::to_string(p.marked_count())});
  const std::vector<std::string>& lines = p.lines();
  // Tells the operator that lines are cut off: ten lines with seven rows give "(+3)".
  if (lines.size() > static_cast<std::size_t>(layout.description_rows)) {
    if (!middle.empty()) middle += "  ";
    middle += "(+" +
              std::to_string(lines.size() - static_cast<std::size_t>(layout.description_rows)) +
              ")";
  }
  const PaneEntry* entry = p.CursorEntry();
  // The columns kept for the right-hand part; the 2 stands for the spaces before the counter. With
  // 80 columns, "3 markiert" (10) and "ReqDLCnt: 12 " (13), this is 25 and the name is padded to
  // 55, which puts the counter at the right edge.
  const int right = static_cast<int>(Width(counter)) + static_cast<int>(Width(middle)) + 2;
  const std::string name = entry != nullptr ? " " + Printable(entry->name) : std::string();
  PutPadded(
      canvas, layout.info_row, 0, columns,
      Pad(name, static_cast<std::size_t>(std::max(0, columns - right))) + middle + "  " + counter,
      Style::kInfo);

  for (int r = 0; r < layout.description_rows; ++r) {
    // Rows without a line are still written, as blanks.
    const std::string line = static_cast<std::size_t>(r) < lines.size()
                                 ? DescriptionLine(lines[static_cast<std::size_t>(r)])
                                 : std::string();
    PutPadded(canvas, layout.description_top + r, 0, columns, line, Style::kDescription);
  }
  DrawBar(canvas, layout);
}

void TuiApp::DrawPane(Canvas& canvas, ui::Pane side, const ScreenLayout& layout) {
  PaneModel& p = pane(side);
  const bool active = side == active_;
  const int left = side == ui::Pane::kUpper ? 0 : layout.right_left;
  const int width = side == ui::Pane::kUpper ? layout.left_width : layout.right_width;
  const auto cells = static_cast<std::size_t>(width);
  PutPadded(canvas, 0, left, width, Clip(Printable(p.directory()), cells, true),
            active ? Style::kHeaderActive : Style::kHeader);

  const std::size_t size = p.size();
  const std::size_t top = p.TopFor(static_cast<std::size_t>(layout.list_rows));
  const std::size_t cursor = p.cursor();
  for (int r = 0; r < layout.list_rows; ++r) {
    const std::size_t index = top + static_cast<std::size_t>(r);
    const int row = layout.list_top + r;
    if (index >= size) {
      // The note takes the first row after the entries, so entries that are listed despite the
      // failure stay visible above it.
      if (index == size && !p.readable()) {
        PutPadded(canvas, row, left, width, " " + Tr("(nicht lesbar)"), Style::kNormal);
      }
      continue;
    }
    const PaneEntry& entry = p.entry(index);
    const bool marked = p.marked(index);
    std::string text = marked ? "*" : " ";
    text += Printable(entry.name);
    if (entry.is_directory && entry.name != "..") text += "/";
    // Later choices override earlier ones: a mark hides the directory style and the cursor hides
    // both. In the inactive pane the idle cursor looks the same on a marked entry, where the "*"
    // still shows the mark.
    Style style = entry.is_directory ? Style::kDirectory : Style::kNormal;
    if (marked) style = Style::kMarked;
    if (index == cursor) {
      style = !active ? Style::kCursorIdle : marked ? Style::kMarkedCursor : Style::kCursor;
    }
    PutPadded(canvas, row, left, width, Clip(text, cells), style);
  }
}

void TuiApp::DrawBar(Canvas& canvas, const ScreenLayout& layout) {
  // Cleared first, so that clicks are matched with the labels of this drawing alone.
  bar_spots_.clear();
  const int columns = canvas.columns();
  if (search_) {
    const std::string prompt = Format(Tr("Suche: %1"), {Printable(*search_)});
    const std::string hint = Tr("Eingabe oder Esc: fertig");
    PutPadded(canvas, layout.bar_row, 0, columns, prompt, Style::kKeyLabel);
    // The hint sits at the right edge but at least two columns after the prompt. With 80 columns
    // and a hint of 24 it starts at column 55, until a long search text pushes it further right.
    canvas.Put(
        layout.bar_row,
        std::max(static_cast<int>(Width(prompt)) + 2, columns - static_cast<int>(Width(hint)) - 1),
        hint, Style::kKeyLabel);
    canvas.ShowCursorAt(layout.bar_row, static_cast<int>(Width(prompt)));
    return;
  }
  PutPadded(canvas, layout.bar_row, 0, columns, "", Style::kNormal);
  int column = 0;
  const std::vector<BarKey> keys = BarKeys();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const int width = static_cast<int>(Width(keys[i].name) + Width(keys[i].label));
    // A label is drawn whole or not at all.
    if (column + width > columns) break;
    canvas.Put(layout.bar_row, column, keys[i].name, Style::kKeyName);
    canvas.Put(layout.bar_row, column + static_cast<int>(Width(keys[i].name)), keys[i].label,
               Style::kKeyLabel);
    // The spot covers name and label but not the gap after them. "F2" with "Umbenennen" takes
    // columns 0 to 11, column 12 stays free and the next key starts at 13.
    bar_spots_.push_back({layout.bar_row, column, width, static_cast<int>(i)});
    column += width + 1;
  }
}

}  // namespace dorventa::tui
