/*
 * Opens the program's boxes one at a time, without the panes around them, and checks which result
 * a key gives and what the box shows. The boxes draw through a display that sits on the fake
 * terminal, so the three are built in that order. Keys are queued before the call that runs a box,
 * because it returns only when one of them closes it. No language is set here, so the German texts
 * rest on the one in force.
 */
#include "tui/boxes.h"

#include <gtest/gtest.h>

#include "fake_terminal.h"
#include "settings/settings_dialog.h"
#include "tui/text.h"

namespace dorventa::tui {
namespace {

using Code = Key::Code;
using testing::FakeTerminal;

TEST(SettingsFormTest, FieldsKeepTheirLimitsAndCharacters) {
  FakeTerminal terminal;
  Display display(terminal);
  TuiBoxes boxes(display);
  std::unique_ptr<ui::SettingsDialog> dialog = boxes.CreateSettingsDialog();
  EXPECT_EQ(dialog->Entries(), settings::InitialEntries());
  terminal.TypeText("\u20ac|+");  // LongDesc: the euro sign is refused, one character
  terminal.Type(Key::Of(Code::kTab));
  terminal.TypeText("315");  // Spaces: two characters
  terminal.Type(Key::Of(Code::kEnter));
  // The same dialog is run three times in this test and keeps its entries after a run, so they can
  // be read once it has closed.
  EXPECT_EQ(dialog->Run(), ui::ModalResult::kOk);
  EXPECT_EQ(dialog->Entries().LongDesc, "|");
  EXPECT_EQ(dialog->Entries().Spaces, "31");
  // Esc is the frame's close: Cancel, also while "Abbruch" is off.
  dialog->SetCancelEnabled(false);
  terminal.Type(Key::Of(Code::kEscape));
  EXPECT_EQ(dialog->Run(), ui::ModalResult::kCancel);
  // The refusal is set before the next run and appears within the form. The Esc that follows
  // closes the form itself, not a message on top of it.
  dialog->ShowRejection(settings::EntryField::kPfad2, "Startverzeichnis 2: must begin with /");
  terminal.TypeWhenShown("Startverzeichnis 2: must begin with /", Key::Of(Code::kEscape));
  EXPECT_EQ(dialog->Run(), ui::ModalResult::kCancel);
}

TEST(BoxesTest, TheConfirmationNamesTheFileAndTakesItsKeys) {
  struct Answer {
    Key key;
    ui::ModalResult result;
  };
  const Answer answers[] = {{Key::Of(Code::kEnter), ui::ModalResult::kOk},
                            {Key::Char('j'), ui::ModalResult::kOk},
                            {Key::Char('y'), ui::ModalResult::kOk},
                            {Key::Char('n'), ui::ModalResult::kCancel},
                            {Key::Of(Code::kEscape), ui::ModalResult::kCancel}};
  for (const Answer& answer : answers) {
    // A new terminal per answer keeps one round's script and screens out of the next.
    FakeTerminal terminal;
    Display display(terminal);
    TuiBoxes boxes(display);
    terminal.TypeWhenShown("Datei löschen: GAME.ZIP in /srv/bbs", answer.key);
    EXPECT_EQ(boxes.RunConfirmation("GAME.ZIP", "/srv/bbs"), answer.result);
    // Nothing redraws after the box has closed, so the last picture presented still shows it.
    EXPECT_TRUE(terminal.Shows("Sind Sie sich sicher ?"));
    EXPECT_TRUE(terminal.Shows("[ Klar doch ! ]  [ Lieber doch nicht... ]"));
  }
}

// Where no trash can be made, the window's question whether to delete for good.
TEST(BoxesTest, DeleteForGoodAsksNamingTheAreaAndTakesItsKeys) {
  struct Answer {
    Key key;
    ui::ModalResult result;
  };
  const Answer answers[] = {{Key::Char('j'), ui::ModalResult::kOk},
                            {Key::Char('n'), ui::ModalResult::kCancel},
                            {Key::Of(Code::kEscape), ui::ModalResult::kCancel}};
  for (const Answer& answer : answers) {
    FakeTerminal terminal;
    Display display(terminal);
    TuiBoxes boxes(display);
    terminal.TypeWhenShown("Papierkorb anlegen", answer.key);
    // Only the area is passed in, so the question can name the directory but no file.
    EXPECT_EQ(boxes.RunDeleteForGood("/srv/bbs"), answer.result);
    EXPECT_TRUE(terminal.Shows("Endgültig löschen")) << terminal.Screen();
    EXPECT_TRUE(terminal.Shows("/srv/bbs")) << terminal.Screen();
  }
}

TEST(BoxesTest, ANameThatHoldsAnEscapeSequenceIsShownAsItsSymbols) {
  FakeTerminal terminal;
  Display display(terminal);
  TuiBoxes boxes(display);
  terminal.Type(Key::Of(Code::kEscape));
  // Sent raw, "ESC [2J" would clear a real terminal. The name has to appear with U+241B, the
  // visible symbol for the escape character, and Esc gives no new name.
  EXPECT_EQ(boxes.RunRename("A\x1B[2J.ZIP", "/srv"), std::nullopt);
  EXPECT_TRUE(terminal.Shows("A\u241B[2J.ZIP")) << terminal.Screen();
}

}  // namespace
}  // namespace dorventa::tui
