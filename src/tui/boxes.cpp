/*
 * Draws the modal boxes of the terminal program and turns keys and mouse clicks into their
 * results. Most boxes follow one pattern: a DrawnLayer paints from state held by the box, and
 * RunModal feeds keys to a handler that changes that state until it yields a result. Each drawing
 * also records where the buttons lie, and the next mouse click is looked up in those records. The
 * area check runs its own key loop, because it must paint once before its work starts and opens
 * further boxes between keys. Scroll positions may run past the end in the handlers, since the
 * drawing pulls them back.
 */
#include "tui/boxes.h"

#include <algorithm>
#include <functional>

#include "check/repair.h"
#include "platform/codepage.h"
#include "settings/settings_dialog.h"
#include "tui/editors.h"
#include "tui/text.h"
#include "ui/area_check_session.h"
#include "version.h"

namespace dorventa::tui {

namespace {

/// A layer that draws with a function.
class DrawnLayer : public Layer {
 public:
  // The boxes pass lambdas that capture their own locals by reference, or `this`, so a layer must
  // not outlive the function that creates it.
  explicit DrawnLayer(std::function<void(Canvas&)> draw) : draw_(std::move(draw)) {}
  void Draw(Canvas& canvas) override { draw_(canvas); }

 private:
  std::function<void(Canvas&)> draw_;
};

/// Runs `layer` on the display until `handle` gives a result.
template <typename Result, typename Handle>
Result RunModal(Display& display, Layer& layer, Handle handle) {
  // The scope ties the layer to the display for the length of this call and ends before the
  // caller's layer is destroyed, whichever key ends the box. A handler returns nullopt to go on;
  // any value it holds ends the loop, even `false`, because the test asks whether there is a
  // result and not what it is.
  Display::Scope scope(display, layer);
  for (;;) {
    std::optional<Result> result = handle(display.NextKey());
    if (result) return *result;
  }
}

// Enter counts as yes here, so a box with a movable focus must test Enter itself before it calls
// this. The letters cover German "ja" and English "yes" whatever language is shown.
bool IsYes(const Key& key) {
  return key.Is(Key::Code::kEnter) || key.IsChar('j') || key.IsChar('J') || key.IsChar('y') ||
         key.IsChar('Y');
}

bool IsNo(const Key& key) {
  return key.Is(Key::Code::kEscape) || key.IsChar('n') || key.IsChar('N');
}

/// Draws buttons centred in `row` of the box; `focus` is the index of the one
/// with the focus, -1 for none.
void DrawButtonRow(Canvas& canvas, const Rect& box, int row, const std::vector<std::string>& texts,
                   int focus, std::vector<ButtonSpot>& spots,
                   const std::vector<bool>& enabled = {}) {
  // Each button takes its text plus four cells, with two cells between neighbours; the gap after
  // the last one is taken off again. "OK" and "Abbruch" give 8 + 13 - 2 = 19, so in a box 76 wide
  // the row starts 28 cells from the left edge. The lower bound of 1 keeps a row that is too wide
  // off the left frame.
  int total = 0;
  for (const std::string& text : texts) total += static_cast<int>(Width(text)) + 4 + 2;
  total -= 2;
  int column = box.left + std::max(1, (box.width - total) / 2);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // An empty `enabled` means that all buttons are on; otherwise it needs one entry for each
    // text. The id stored with a button is its index in `texts`, and a button that is off keeps
    // its place without getting a spot, so the ids of the others don't shift.
    const bool on = enabled.empty() || enabled[i];
    if (on) {
      column += DrawButton(canvas, row, column, texts[i], static_cast<int>(i) == focus,
                           static_cast<int>(i), spots) +
                2;
    } else {
      // A button that is off: shown, but neither focused nor clicked.
      const std::string shown = "  " + texts[i] + "  ";
      canvas.Put(row, column, shown, Style::kBox);
      column += static_cast<int>(Width(shown)) + 2;
    }
  }
}

std::string Shown(const std::string& bytes) {
  return Printable(bytes);
}

/// The texts of the information box, top to bottom.
std::vector<std::string> InfoLines() {
  // Built anew on each call, so that Tr is asked each time. Three of the entries form one sentence
  // cut by hand, so their translations have to read on from line to line as well.
  return {std::string(kCaption),
          "",
          Tr("Dieses Programm darf frei kopiert werden."),
          "",
          Tr("Es wird keine Haftung f\u00fcr Sch\u00e4den"),
          Tr("\u00fcbernommen, die durch Nutzung"),
          Tr("dieser Software entstehen !"),
          "",
          Tr("Dorventa - Pflege der Dateibereiche"),
          Tr("Fehler und W\u00fcnsche: siehe README")};
}

// ---------------------------------------------------------------------------
// The settings form

class TuiSettingsDialog : public ui::SettingsDialog {
 public:
  // The filter tries the conversion to codepage 850 on each character, so "ä" passes and "€" does
  // not. It is set once on `long_desc_`, which SetEntries fills but never replaces; assigning a
  // new LineEditor there would lose it.
  explicit TuiSettingsDialog(Display& display) : display_(display) {
    long_desc_.SetAccept(
        [](char32_t c) { return platform::Utf8ToCp850(EncodeUtf8(c)).has_value(); });
    SetEntries(settings::InitialEntries());
  }

  settings::SettingsEntries Entries() const override {
    settings::SettingsEntries entries;
    // The form holds this field as UTF-8 while the settings hold codepage 850 bytes, the reverse
    // of what SetEntries does. Text that can't be converted comes back as an empty string. The
    // other three fields pass through unconverted.
    entries.LongDesc = platform::Utf8ToCp850(long_desc_.Text()).value_or(std::string());
    entries.Spaces = spaces_.Text();
    entries.Pfad1 = path1_.Text();
    entries.Pfad2 = path2_.Text();
    return entries;
  }

  void SetEntries(const settings::SettingsEntries& entries) override {
    path1_.SetText(entries.Pfad1);
    path2_.SetText(entries.Pfad2);
    long_desc_.SetText(platform::Cp850ToUtf8(entries.LongDesc));
    // A stored count outside -9 to 99 (written by other means) is shown whole.
    spaces_ = LineEditor(std::max(settings::kSpacesLimit, entries.Spaces.size()),
                         LineEditor::Limit::kCharacters);
    spaces_.SetText(entries.Spaces);
  }

  void SetCancelEnabled(bool enabled) override { cancel_enabled_ = enabled; }

  void ShowRejection(settings::EntryField field, std::string_view text) override {
    // Only stores the text and moves the focus to the field at fault; the next drawing shows it.
    // The numbers below must match the order of the fields in Field() and Draw(). The text stays
    // in the box until another rejection replaces it.
    rejection_ = DescriptionLine(text);
    switch (field) {
      case settings::EntryField::kLongDesc:
        focus_ = 0;
        break;
      case settings::EntryField::kSpaces:
        focus_ = 1;
        break;
      case settings::EntryField::kPfad1:
        focus_ = 2;
        break;
      case settings::EntryField::kPfad2:
        focus_ = 3;
        break;
    }
  }

  ui::ModalResult Run() override {
    // The texts, the focus and the rejection live in the object and not in the layer, so they
    // survive the end of a run: Entries() can be read afterwards, and another Run() goes on from
    // the same state.
    DrawnLayer layer([this](Canvas& canvas) { Draw(canvas); });
    return RunModal<ui::ModalResult>(display_, layer,
                                     [this](const Key& key) { return Handle(key); });
  }

 private:
  static constexpr int kFields = 4;
  // The focus runs over the four fields as 0 to 3 and then over the two buttons, so kOk has to
  // equal kFields and kCancel has to follow it.
  static constexpr int kOk = 4;
  static constexpr int kCancel = 5;

  LineEditor* Field(int index) {
    LineEditor* fields[] = {&long_desc_, &spaces_, &path1_, &path2_};
    // Gives nullptr when the focus is on a button, which is how Handle drops characters typed
    // there. `index` must not be negative.
    return index < kFields ? fields[index] : nullptr;
  }

  void MoveFocus(int step) {
    // Cancel is the last stop, so leaving it out when it is off needs only a smaller count. Adding
    // `stops` keeps the left side of % from going negative: one step back from 0 is (0 - 1 + 6) %
    // 6 = 5, the Cancel button, or (0 - 1 + 5) % 5 = 4, the OK button, without it.
    const int stops = cancel_enabled_ ? 6 : 5;
    focus_ = (focus_ + step + stops) % stops;
  }

  std::optional<ui::ModalResult> Handle(const Key& key) {
    // Escape works even while the Cancel button is off; `cancel_enabled_` governs only the button
    // and the focus.
    if (key.Is(Key::Code::kEscape)) return ui::ModalResult::kCancel;  // as closing by the frame
    if (key.Is(Key::Code::kMouse)) {
      const int id = ButtonAt(buttons_, key.row, key.column);
      if (id == kOk) return ui::ModalResult::kOk;
      if (id == kCancel && cancel_enabled_) return ui::ModalResult::kCancel;
      // A click in a field moves the focus there and goes no further: it is not handed to the
      // editor. A click elsewhere changes nothing.
      for (int i = 0; i < kFields; ++i) {
        if (fields_[i].Contains(key.row, key.column)) focus_ = i;
      }
      return std::nullopt;
    }
    if (key.Is(Key::Code::kTab) || key.Is(Key::Code::kDown)) {
      MoveFocus(1);
      return std::nullopt;
    }
    if (key.Is(Key::Code::kBackTab) || key.Is(Key::Code::kUp)) {
      MoveFocus(-1);
      return std::nullopt;
    }
    if (key.Is(Key::Code::kEnter)) {
      // Enter confirms the form from any field as well as from OK, so it never reaches the line
      // editors.
      if (focus_ == kCancel) return ui::ModalResult::kCancel;
      return ui::ModalResult::kOk;
    }
    if (LineEditor* field = Field(focus_)) field->Handle(key);
    return std::nullopt;
  }

  void Draw(Canvas& canvas) {
    buttons_.clear();
    std::vector<std::string> rejection;
    const int width = std::min(76, canvas.columns());
    if (!rejection_.empty()) rejection = Wrap(rejection_, static_cast<std::size_t>(width - 4));
    // Ten rows hold the form without a rejection, and each wrapped line of the rejection adds one.
    // The buttons sit two rows above the end, so with two such lines the box has 12 rows, the text
    // takes rows 8 and 9 and the buttons row 10.
    const Rect box = CentredBox(canvas, 10 + static_cast<int>(rejection.size()), width);
    DrawBox(canvas, box, Tr("Konfiguration"));
    const int left = box.left + 2;
    const std::string labels[] = {Tr("LongDesc-Char:"), Tr("Spaces vorweg:"),
                                  Tr("Startverzeichnis 1:"), Tr("Startverzeichnis 2:")};
    int label_width = 0;
    for (const std::string& label : labels)
      label_width = std::max(label_width, static_cast<int>(Width(label)));
    // The entries start one cell behind the longest label, so translated labels can't run into
    // them. With the German labels the longest has 19 cells; in a box 76 wide the entries then
    // start at cell 22 and the paths get 76 - 2 - 22 = 52 cells.
    const int entry = left + label_width + 1;
    const int path_width = box.left + box.width - 2 - entry;
    const int rows[] = {box.top + 2, box.top + 3, box.top + 5, box.top + 6};
    const int widths[] = {3, 4, path_width, path_width};
    for (int i = 0; i < kFields; ++i) {
      canvas.Put(rows[i], left, labels[i], Style::kBox);
      // Kept as top, left, height and width for the next mouse click, which Handle compares with
      // these places. They are renewed with each drawing, since the box may have moved or grown.
      fields_[i] = {rows[i], entry, 1, widths[i]};
    }
    for (int i = 0; i < kFields; ++i) {
      // The focused field is left out here and drawn at the very end, after the buttons, so that
      // nothing is drawn after it.
      if (i != focus_) Field(i)->Draw(canvas, rows[i], entry, widths[i], false);
    }
    int row = box.top + 8;
    for (const std::string& line : rejection) canvas.Put(row++, left, line, Style::kBoxQuestion);
    // With the focus on a field, `focus_ - kOk` lies between -4 and -1 and matches no button; on
    // the buttons it is 0 or 1.
    DrawButtonRow(canvas, box, box.top + box.height - 2, {Tr("OK"), Tr("Abbruch")}, focus_ - kOk,
                  buttons_, {true, cancel_enabled_});
    // Each button's id is its place in the row: OK 0, Abbruch 1.
    for (ButtonSpot& spot : buttons_) spot.id += kOk;
    if (focus_ < kFields) Field(focus_)->Draw(canvas, rows[focus_], entry, widths[focus_], true);
  }

  Display& display_;
  LineEditor long_desc_{settings::kLongDescLimit, LineEditor::Limit::kCharacters};
  LineEditor spaces_{settings::kSpacesLimit, LineEditor::Limit::kCharacters};
  LineEditor path1_{settings::kPathLimit, LineEditor::Limit::kBytes};
  LineEditor path2_{settings::kPathLimit, LineEditor::Limit::kBytes};
  bool cancel_enabled_ = true;
  int focus_ = 0;
  std::string rejection_;
  Rect fields_[kFields];
  std::vector<ButtonSpot> buttons_;
};

std::string ProblemText(const ui::DescriptionProblem& problem) {
  switch (problem.kind) {
    // An empty result means there is nothing to report, and RunDescriptionEditor then reserves no
    // rows for it.
    case ui::DescriptionProblem::Kind::kNone:
      return {};
    case ui::DescriptionProblem::Kind::kCharacters: {
      std::string shown;
      for (const std::string& c : SplitCharacters(problem.characters)) {
        if (!shown.empty()) shown += ' ';
        const auto lead = static_cast<unsigned char>(c[0]);
        // Control characters have no visible form, so they are named by their code: a tab becomes
        // "U+0009", a delete "U+007F". That is six characters and the closing zero, which fits the
        // eight bytes of `code`. All other characters are shown as themselves.
        if (c.size() == 1 && (lead < 0x20 || lead == 0x7F)) {
          char code[8];
          std::snprintf(code, sizeof code, "U+%04X", lead);
          shown += code;
        } else {
          shown += Printable(c);
        }
      }
      return Format(Tr("Diese Zeichen gibt es in Codepage 850 nicht: %1"), {shown});
    }
    case ui::DescriptionProblem::Kind::kLineTooLong:
      return Format(Tr("Zeile %1 ist l\u00e4nger als %2 Bytes."),
                    {std::to_string(problem.line), std::to_string(problem.limit)});
  }
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------

void ShowMessage(Display& display, std::string_view title, const std::vector<std::string>& lines,
                 bool question_style) {
  std::vector<ButtonSpot> buttons;
  DrawnLayer layer([&](Canvas& canvas) {
    buttons.clear();
    const int width = std::min(74, canvas.columns());
    std::vector<std::string> wrapped;
    // Each line is wrapped by itself, so the line breaks given by the caller stay.
    for (const std::string& line : lines) {
      for (std::string& part : Wrap(Printable(line), static_cast<std::size_t>(width - 4))) {
        wrapped.push_back(std::move(part));
      }
    }
    const Rect box = CentredBox(canvas, static_cast<int>(wrapped.size()) + 5, width);
    DrawBox(canvas, box, title);
    int row = box.top + 1;
    for (const std::string& line : wrapped) {
      // `row` is the last row written. The box is asked for five rows more than the text, so this
      // stops the loop only when the box came out lower: at a height of 24 the text ends in row
      // 21, and the button in row 22 stays visible.
      if (row >= box.top + box.height - 3) break;
      const int indent = std::max(0, (box.width - 4 - static_cast<int>(Width(line))) / 2);
      canvas.Put(++row, box.left + 2 + indent, line,
                 question_style ? Style::kBoxQuestion : Style::kBox);
    }
    DrawButtonRow(canvas, box, box.top + box.height - 2, {Tr("OK")}, 0, buttons);
  });
  RunModal<bool>(display, layer, [&](const Key& key) -> std::optional<bool> {
    if (key.Is(Key::Code::kEnter) || key.Is(Key::Code::kEscape)) return true;
    if (key.Is(Key::Code::kMouse) && ButtonAt(buttons, key.row, key.column) == 0) return true;
    return std::nullopt;
  });
}

bool Ask(Display& display, std::string_view title, std::string_view question) {
  std::vector<ButtonSpot> buttons;
  int focus = 0;
  DrawnLayer layer([&](Canvas& canvas) {
    buttons.clear();
    const int width = std::min(74, canvas.columns());
    std::vector<std::string> wrapped =
        Wrap(Printable(question), static_cast<std::size_t>(width - 4));
    const Rect box = CentredBox(canvas, static_cast<int>(wrapped.size()) + 5, width);
    DrawBox(canvas, box, title);
    int row = box.top + 1;
    for (const std::string& line : wrapped) {
      if (row >= box.top + box.height - 3) break;
      canvas.Put(++row, box.left + 2, line, Style::kBox);
    }
    DrawButtonRow(canvas, box, box.top + box.height - 2, {Tr("OK"), Tr("Abbruch")}, focus, buttons);
  });
  return RunModal<bool>(display, layer, [&](const Key& key) -> std::optional<bool> {
    // This has to come before IsYes, which also takes Enter for a yes: with the focus on the
    // second button, Enter must mean no. The letter keys and Escape answer directly, wherever the
    // focus is.
    if (key.Is(Key::Code::kEnter)) return focus == 0;
    if (IsYes(key)) return true;
    if (IsNo(key)) return false;
    if (key.Is(Key::Code::kTab) || key.Is(Key::Code::kLeft) || key.Is(Key::Code::kRight)) {
      // With two buttons, Tab, Left and Right all do the same: 0 becomes 1 and 1 becomes 0.
      focus = 1 - focus;
    }
    if (key.Is(Key::Code::kMouse)) {
      const int id = ButtonAt(buttons, key.row, key.column);
      // A negative id means that the click hit no button, and the question stays open.
      if (id >= 0) return id == 0;
    }
    return std::nullopt;
  });
}

std::optional<std::string> AskLine(Display& display, std::string_view title, std::string_view label,
                                   std::string_view initial) {
  // The limit counts bytes, so a character that takes several bytes in UTF-8 uses up several of
  // the 255.
  LineEditor editor(255, LineEditor::Limit::kBytes);
  editor.SetText(initial);
  std::vector<ButtonSpot> buttons;
  DrawnLayer layer([&](Canvas& canvas) {
    buttons.clear();
    const int width = std::min(74, canvas.columns());
    std::vector<std::string> wrapped = Wrap(Printable(label), static_cast<std::size_t>(width - 4));
    const Rect box = CentredBox(canvas, static_cast<int>(wrapped.size()) + 6, width);
    DrawBox(canvas, box, title);
    int row = box.top + 1;
    for (const std::string& line : wrapped) canvas.Put(++row, box.left + 2, line, Style::kBox);
    // No button gets the focus, because the keys belong to the editor; the buttons serve the mouse
    // only. For the same reason IsYes and IsNo are not used here: their letters must be typed into
    // the line.
    DrawButtonRow(canvas, box, box.top + box.height - 2, {Tr("OK"), Tr("Abbruch")}, -1, buttons);
    editor.Draw(canvas, row + 1, box.left + 2, box.width - 4, true);
  });
  // OK (true) or Cancel (false).
  const bool ok = RunModal<bool>(display, layer, [&](const Key& key) -> std::optional<bool> {
    if (key.Is(Key::Code::kEnter)) return true;
    if (key.Is(Key::Code::kEscape)) return false;
    if (key.Is(Key::Code::kMouse)) {
      const int id = ButtonAt(buttons, key.row, key.column);
      if (id >= 0) return id == 0;
      return std::nullopt;
    }
    editor.Handle(key);
    return std::nullopt;
  });
  if (!ok) return std::nullopt;
  // A line left empty comes back as an empty string, which callers can tell from the nullopt of a
  // cancelled box.
  return editor.Text();
}

std::optional<std::string> PickVolume(Display& display, const std::vector<std::string>& volumes,
                                      const std::string& current) {
  // The End key below computes `volumes.size() - 1`, and the result is read at `cursor`, so both
  // rely on this early return.
  if (volumes.empty()) return std::nullopt;
  std::size_t cursor = 0;
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    // The cursor starts on the current volume, on the last one if it is listed twice, and on the
    // first entry if it isn't listed.
    if (volumes[i] == current) cursor = i;
  }
  std::size_t top = 0;
  Rect list;
  DrawnLayer layer([&](Canvas& canvas) {
    const int width = std::min(60, canvas.columns());
    const Rect box = CentredBox(canvas, static_cast<int>(volumes.size()) + 4, width);
    DrawBox(canvas, box, Tr("Laufwerk w\u00e4hlen"));
    // `list` is shared with the key handler, which uses it together with `top` to turn a click
    // into an entry.
    list = {box.top + 1, box.left + 2, box.height - 3, box.width - 4};
    const auto rows = static_cast<std::size_t>(std::max(1, list.height));
    // Scrolls just far enough to show the cursor. With 6 rows, `top` 0 and the cursor on 9, `top`
    // becomes 9 - 6 + 1 = 4, and entries 4 to 9 are shown.
    if (cursor < top) top = cursor;
    if (cursor >= top + rows) top = cursor - rows + 1;
    for (std::size_t r = 0; r < rows && top + r < volumes.size(); ++r) {
      PutPadded(canvas, list.top + static_cast<int>(r), list.left, list.width,
                Clip(Shown(volumes[top + r]), static_cast<std::size_t>(list.width), true),
                top + r == cursor ? Style::kCursor : Style::kBox);
    }
    canvas.Put(box.top + box.height - 2, box.left + 2,
               Clip(Tr("Eingabe: \u00f6ffnen") + "   Esc " + Tr("Abbruch"),
                    static_cast<std::size_t>(box.width - 4)),
               Style::kBox);
  });
  // Picked (true) or not (false).
  const bool picked = RunModal<bool>(display, layer, [&](const Key& key) -> std::optional<bool> {
    switch (key.code) {
      case Key::Code::kEnter:
        return true;
      case Key::Code::kEscape:
        return false;
      case Key::Code::kUp:
        if (cursor > 0) --cursor;
        break;
      case Key::Code::kDown:
        if (cursor + 1 < volumes.size()) ++cursor;
        break;
      case Key::Code::kHome:
        cursor = 0;
        break;
      case Key::Code::kEnd:
        cursor = volumes.size() - 1;
        break;
      case Key::Code::kMouse:
        if (list.Contains(key.row, key.column)) {
          // The list can have more rows than there are entries left to show, so the index is
          // checked before use. One click moves the cursor; a double click also picks the entry.
          const std::size_t index = top + static_cast<std::size_t>(key.row - list.top);
          if (index < volumes.size()) {
            cursor = index;
            if (key.double_click) return true;
          }
        }
        break;
      default:
        break;
    }
    return std::nullopt;
  });
  if (!picked) return std::nullopt;
  return volumes[cursor];
}

namespace {

// The repairs of the area check box, each on its key.
struct RepairKey {
  char key;
  check::Repair repair;
  const char* label;
};
// The labels are stored untranslated and go through Tr wherever they are used. Both the drawing
// and the key loop of RunAreaCheck walk this table, so an entry added here gets its key and its
// place in the row, and RunAreaCheck carries it out.
constexpr RepairKey kRepairKeys[] = {
    {'1', check::Repair::kAddMissing, "Eintr\u00e4ge erg\u00e4nzen"},
    {'2', check::Repair::kRemoveOrphans, "Verwaiste entfernen"},
    {'3', check::Repair::kRecoverTemp, "Reste aufr\u00e4umen"},
};

// The area check box's last line: the repairs the report allows, then Esc;
// each one's place goes into `keys`.
void DrawRepairKeys(Canvas& canvas, int row, int left, const ui::AreaCheckSession& session,
                    std::vector<ButtonSpot>& keys) {
  int column = left;
  for (const RepairKey& r : kRepairKeys) {
    const bool can = session.CanRepair(r.repair);
    const std::string key(1, r.key);
    const std::string label = Tr(r.label);
    canvas.Put(row, column, key, can ? Style::kKeyName : Style::kBox);
    canvas.Put(row, column + 2, label, can ? Style::kKeyLabel : Style::kBox);
    const int width = 2 + static_cast<int>(Width(label));
    // The id of a spot is the character of its key, so RunAreaCheck can treat a click like the key
    // itself: '1' has the id 49 and Esc the id 27. A repair that isn't possible is shown but gets
    // no spot.
    if (can) keys.push_back({row, column, width, r.key});
    column += width + 2;
  }
  const std::string close = Tr("Schlie\u00dfen");
  canvas.Put(row, column, "Esc", Style::kKeyName);
  canvas.Put(row, column + 4, close, Style::kKeyLabel);
  keys.push_back({row, column, 4 + static_cast<int>(Width(close)), 27});
}

// Moves the first shown line of the report for a key that scrolls it; false
// for any other key. The drawing keeps the last page full.
bool ScrollReport(const Key& key, std::size_t& top, int page, std::size_t line_count) {
  switch (key.code) {
    case Key::Code::kUp:
      // `top` is unsigned, so going below 0 would wrap to a huge number; page up takes off at most
      // `top` for the same reason. From 3 with a page of 10 it lands on 0.
      if (top > 0) --top;
      return true;
    case Key::Code::kDown:
      ++top;
      return true;
    case Key::Code::kPageUp:
      top -= std::min(top, static_cast<std::size_t>(page));
      return true;
    case Key::Code::kPageDown:
      top += static_cast<std::size_t>(page);
      return true;
    case Key::Code::kHome:
      top = 0;
      return true;
    case Key::Code::kEnd:
      // Deliberately past the end: with 25 lines and a page of 10, the next drawing turns 25 into
      // 15, the last full page.
      top = line_count;
      return true;
    default:
      return false;
  }
}

}  // namespace

void RunAreaCheck(Display& display, ui::AreaCheckSession& session) {
  std::size_t top = 0;
  int page = 10;
  std::string placeholder;
  const std::string title = Format(Tr("Bereich pr\u00fcfen: %1"), {Shown(session.dir())});
  std::vector<ButtonSpot> keys;
  bool checked = false;
  DrawnLayer layer([&](Canvas& canvas) {
    keys.clear();
    const Rect box = CentredBox(canvas, canvas.rows(), canvas.columns());
    DrawBox(canvas, box, title);
    const int left = box.left + 2;
    const int inner = box.width - 4;
    // Set by each drawing and read by the paging keys, so a page follows the size of the screen.
    // Of the four rows taken off, two are the frame, one holds the repair keys and one stays blank
    // above them.
    page = std::max(1, box.height - 4);
    if (!checked) {
      canvas.Put(box.top + 2, left, Tr("Wird gepr\u00fcft ..."), Style::kBox);
      return;
    }
    const std::vector<std::string>& lines = session.lines();
    if (top + static_cast<std::size_t>(page) > lines.size()) {
      top = lines.size() > static_cast<std::size_t>(page)
                ? lines.size() - static_cast<std::size_t>(page)
                : 0;
    }
    for (int r = 0; r < page && top + static_cast<std::size_t>(r) < lines.size(); ++r) {
      canvas.Put(box.top + 1 + r, left,
                 Clip(Printable(lines[top + static_cast<std::size_t>(r)]),
                      static_cast<std::size_t>(inner)),
                 Style::kBox);
    }
    DrawRepairKeys(canvas, box.top + box.height - 2, left, session, keys);
  });
  // The first rendering happens while `checked` is false and shows only the notice, so the
  // operator sees it while Check() runs. The report's lines are not drawn until `checked` is set,
  // and that must come after Check().
  Display::Scope scope(display, layer);
  display.Render();
  session.Check();
  checked = true;
  for (;;) {
    Key key = display.NextKey();
    char pressed = 0;
    if (key.Is(Key::Code::kMouse)) {
      const int id = ButtonAt(keys, key.row, key.column);
      if (id == 27) return;
      // A click on a repair goes on as if its key had been typed. `pressed` stays 0 for all other
      // input, and 0 matches no entry of the table.
      if (id > 0) pressed = static_cast<char>(id);
    } else if (key.code == Key::Code::kCharacter && key.character < 0x80) {
      pressed = static_cast<char>(key.character);
    }
    if (key.code == Key::Code::kEscape) return;
    if (ScrollReport(key, top, page, session.lines().size())) continue;
    for (const RepairKey& r : kRepairKeys) {
      // A typed digit arrives whether or not its repair is on offer, so what the report allows is
      // asked again here.
      if (pressed != r.key || !session.CanRepair(r.repair)) continue;
      if (r.repair == check::Repair::kAddMissing) {
        std::optional<std::string> entered =
            AskLine(display, Tr(r.label), Tr("Beschreibung neuer Eintr\u00e4ge ohne FILE_ID.DIZ:"),
                    placeholder);
        // `break` leaves only the search through the table and returns to the report. The entered
        // text is kept even if the question after it is answered with no, and is offered again the
        // next time.
        if (!entered) break;
        placeholder = *entered;
      }
      // Nothing changes before the operator has said yes to what will.
      if (!Ask(display, title, session.Question(r.repair))) break;
      session.Repair(r.repair, placeholder);
      // Shows the report from its first line after the repair.
      top = 0;
    }
  }
}

// ---------------------------------------------------------------------------

ui::ModalResult TuiBoxes::RunConfirmation(const std::string& name, const std::string& dir) {
  std::vector<ButtonSpot> buttons;
  int focus = 0;
  DrawnLayer layer([&](Canvas& canvas) {
    buttons.clear();
    const int width = std::min(66, canvas.columns());
    const Rect box = CentredBox(canvas, 9, width);
    DrawBox(canvas, box, Tr("Frage"));
    const std::string question = Tr("Sind Sie sich sicher ?");
    canvas.Put(box.top + 2, box.left + (box.width - static_cast<int>(Width(question))) / 2,
               question, Style::kBoxQuestion);
    const std::string file = Format(Tr("Datei l\u00f6schen: %1 in %2"), {Shown(name), Shown(dir)});
    // The text is cut to the inner width before it is centred. At the full 62 cells of a box 66
    // wide it starts at cell 2, just inside the frame.
    const std::string clipped = Clip(file, static_cast<std::size_t>(box.width - 4), true);
    canvas.Put(box.top + 4,
               box.left + std::max(2, (box.width - static_cast<int>(Width(clipped))) / 2), clipped,
               Style::kBox);
    DrawButtonRow(canvas, box, box.top + 6, {Tr("Klar doch !"), Tr("Lieber doch nicht...")}, focus,
                  buttons);
  });
  return RunModal<ui::ModalResult>(
      display_, layer, [&](const Key& key) -> std::optional<ui::ModalResult> {
        // Tested before IsYes, as in Ask(), so that Enter follows the focus. The focus starts on
        // the first button, so Enter alone confirms.
        if (key.Is(Key::Code::kEnter))
          return focus == 0 ? ui::ModalResult::kOk : ui::ModalResult::kCancel;
        if (IsYes(key)) return ui::ModalResult::kOk;
        if (IsNo(key)) return ui::ModalResult::kCancel;
        if (key.Is(Key::Code::kTab) || key.Is(Key::Code::kLeft) || key.Is(Key::Code::kRight)) {
          focus = 1 - focus;
        }
        if (key.Is(Key::Code::kMouse)) {
          const int id = ButtonAt(buttons, key.row, key.column);
          if (id >= 0) return id == 0 ? ui::ModalResult::kOk : ui::ModalResult::kCancel;
        }
        return std::nullopt;
      });
}

ui::ModalResult TuiBoxes::RunBatchConfirmation(const std::vector<std::string>& names,
                                               const std::string& dir) {
  std::vector<ButtonSpot> buttons;
  int focus = 0;
  std::size_t top = 0;
  int page = 1;
  DrawnLayer layer([&](Canvas& canvas) {
    buttons.clear();
    const int width = std::min(66, canvas.columns());
    const Rect box = CentredBox(canvas, static_cast<int>(names.size()) + 9, width);
    DrawBox(canvas, box, Tr("Frage"));
    const std::string question = Tr("Sind Sie sich sicher ?");
    canvas.Put(box.top + 2, box.left + (box.width - static_cast<int>(Width(question))) / 2,
               question, Style::kBoxQuestion);
    const std::string count =
        Format(Tr("%1 Dateien in %2 l\u00f6schen:"), {std::to_string(names.size()), Shown(dir)});
    canvas.Put(box.top + 3, box.left + 2,
               Clip(count, static_cast<std::size_t>(box.width - 4), true), Style::kBox);
    // The eight rows taken off hold the frame, the question, the count and the buttons with the
    // blank rows around them. In a box 24 high, 16 names are visible.
    page = std::max(1, box.height - 8);
    // The handler moves `top` forward without knowing the end; here it is pulled back to the last
    // full page. With 40 names and 16 rows, two page downs give 32, which becomes 24. If all names
    // fit, `top` goes back to 0.
    if (top + static_cast<std::size_t>(page) > names.size()) {
      top = names.size() > static_cast<std::size_t>(page)
                ? names.size() - static_cast<std::size_t>(page)
                : 0;
    }
    for (int r = 0; r < page && top + static_cast<std::size_t>(r) < names.size(); ++r) {
      canvas.Put(box.top + 5 + r, box.left + 4,
                 Clip(Shown(names[top + static_cast<std::size_t>(r)]),
                      static_cast<std::size_t>(box.width - 6)),
                 Style::kBox);
    }
    DrawButtonRow(canvas, box, box.top + box.height - 2,
                  {Tr("Klar doch !"), Tr("Lieber doch nicht...")}, focus, buttons);
  });
  return RunModal<ui::ModalResult>(
      display_, layer, [&](const Key& key) -> std::optional<ui::ModalResult> {
        if (key.Is(Key::Code::kEnter))
          return focus == 0 ? ui::ModalResult::kOk : ui::ModalResult::kCancel;
        if (IsYes(key)) return ui::ModalResult::kOk;
        if (IsNo(key)) return ui::ModalResult::kCancel;
        // Left and Right move between the buttons while Up, Down and the page keys scroll the
        // names, so the focus and the scroll position are independent of each other.
        switch (key.code) {
          case Key::Code::kTab:
          case Key::Code::kLeft:
          case Key::Code::kRight:
            focus = 1 - focus;
            break;
          case Key::Code::kUp:
            if (top > 0) --top;
            break;
          case Key::Code::kDown:
            ++top;
            break;
          case Key::Code::kPageUp:
            top -= std::min(top, static_cast<std::size_t>(page));
            break;
          case Key::Code::kPageDown:
            top += static_cast<std::size_t>(page);
            break;
          case Key::Code::kMouse: {
            const int id = ButtonAt(buttons, key.row, key.column);
            if (id >= 0) return id == 0 ? ui::ModalResult::kOk : ui::ModalResult::kCancel;
            break;
          }
          default:
            break;
        }
        return std::nullopt;
      });
}

ui::ModalResult TuiBoxes::RunDeleteForGood(const std::string& dir) {
  const std::string question =
      Format(Tr("Auf dem Datentr\u00e4ger von %1 l\u00e4sst sich kein Papierkorb anlegen. "
                "Endg\u00fcltig l\u00f6schen?"),
             {Shown(dir)});
  // Anything but a yes in Ask(), Escape included, gives kCancel.
  return Ask(display_, Tr("Endg\u00fcltig l\u00f6schen"), question) ? ui::ModalResult::kOk
                                                                    : ui::ModalResult::kCancel;
}

ui::ModalResult TuiBoxes::RunInfo() {
  ShowMessage(display_, Tr("Infos"), InfoLines());
  // The box has a single button and no choice to report, so the result is the same however it is
  // closed.
  return ui::ModalResult::kOk;
}

std::optional<std::string> TuiBoxes::RunRename(const std::string& name, const std::string& dir) {
  // The old name is the text to start from, unescaped, while the label above it shows a printable
  // form. A cancelled box stores nullopt in `last_new_name_`, so it holds the latest answer and
  // not the latest name.
  last_new_name_ =
      AskLine(display_, Tr("Umbenennen"),
              Format(Tr("Neuer Name f\u00fcr %1 in %2:"), {Shown(name), Shown(dir)}), name);
  return last_new_name_;
}

std::optional<std::string> TuiBoxes::RunDescriptionEditor(const std::string& name,
                                                          const std::string& text,
                                                          const ui::DescriptionProblem& problem) {
  TextEditor editor;
  editor.SetText(text);
  const std::string problem_text = ProblemText(problem);
  std::vector<ButtonSpot> buttons;
  DrawnLayer layer([&](Canvas& canvas) {
    buttons.clear();
    const Rect box =
        CentredBox(canvas, std::min(canvas.rows(), 22), std::min(canvas.columns(), 88));
    DrawBox(canvas, box, Tr("Beschreibung bearbeiten"));
    const int inner = box.width - 4;
    canvas.Put(
        box.top + 1, box.left + 2,
        Clip(Format(Tr("Beschreibung von %1:"), {Shown(name)}), static_cast<std::size_t>(inner)),
        Style::kBox);
    std::vector<std::string> problem_lines;
    if (!problem_text.empty()) problem_lines = Wrap(problem_text, static_cast<std::size_t>(inner));
    const int problem_rows = static_cast<int>(problem_lines.size());
    // The lines of the problem take their rows from the text. A box of 22 rows leaves 17 for the
    // text; with two lines of problem it leaves 15, the problem follows directly below them, and
    // the buttons keep their row.
    const int text_rows = std::max(1, box.height - 5 - problem_rows);
    int row = box.top + 2 + text_rows;
    for (const std::string& line : problem_lines)
      canvas.Put(row++, box.left + 2, line, Style::kBoxQuestion);
    DrawButtonRow(canvas, box, box.top + box.height - 2, {"F2 " + Tr("OK"), "Esc " + Tr("Abbruch")},
                  -1, buttons);
    const std::string where =
        Format(Tr("Zeile %1, Spalte %2"),
               {std::to_string(editor.row() + 1), std::to_string(editor.column() + 1)});
    canvas.Put(box.top + box.height - 1, box.left + box.width - 3 - static_cast<int>(Width(where)),
               where, Style::kBox);
    editor.Draw(canvas, box.top + 2, box.left + 2, text_rows, inner, true);
  });
  // OK (true) or Cancel (false).
  const bool ok = RunModal<bool>(display_, layer, [&](const Key& key) -> std::optional<bool> {
    // F2 or Ctrl-S confirms here, because Enter has to reach the editor as a key of its own. These
    // keys are tested first, so the editor never sees them.
    if (key.IsF(2) || (key.Is(Key::Code::kControl) && key.character == 's')) return true;
    if (key.Is(Key::Code::kEscape)) return false;
    if (key.Is(Key::Code::kMouse)) {
      const int id = ButtonAt(buttons, key.row, key.column);
      if (id >= 0) return id == 0;
      return std::nullopt;
    }
    editor.Handle(key);
    return std::nullopt;
  });
  if (!ok) return std::nullopt;
  return editor.Text();
}

void TuiBoxes::ShowError(std::string_view text) {
  // Counted and sounded before the box opens, since ShowMessage returns only when the operator has
  // closed it.
  ++errors_shown_;
  display_.terminal().Beep();
  ShowMessage(display_, Tr("Fehler"), {DescriptionLine(text)});
}

std::unique_ptr<ui::SettingsDialog> TuiBoxes::CreateSettingsDialog() {
  // The dialog keeps a reference to the display, so the display must outlive it.
  return std::make_unique<TuiSettingsDialog>(display_);
}

}  // namespace dorventa::tui
