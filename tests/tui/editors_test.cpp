/*
 * Sends keys straight to the one-line and the multi-line editor, with no terminal or display, and
 * compares the text they hold afterwards. Typed text goes through a helper that turns UTF-8 into
 * one key per character.
 */
#include "tui/editors.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "tui/text.h"

namespace dorventa::tui {
namespace {

using Code = Key::Code;

// A key carries a code point, so the bytes are decoded first. For "\xC3\xA4", 0xC3 gives 3 and
// 0xA4 gives 0x24; 3 shifted by six bits plus 0x24 is 0xE4. Sequences of up to three bytes are
// covered.
void Type(LineEditor& editor, std::string_view utf8) {
  for (const std::string& c : SplitCharacters(utf8)) {
    char32_t code = static_cast<unsigned char>(c[0]);
    if (c.size() == 2) code = ((code & 0x1Fu) << 6) | (static_cast<unsigned char>(c[1]) & 0x3Fu);
    if (c.size() == 3) {
      code = ((code & 0x0Fu) << 12) | ((static_cast<unsigned char>(c[1]) & 0x3Fu) << 6) |
             (static_cast<unsigned char>(c[2]) & 0x3Fu);
    }
    editor.Handle(Key::Char(code));
  }
}

struct LimitCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* description;
  std::size_t limit;
  // Decides whether the limit counts characters or UTF-8 bytes.
  LineEditor::Limit counts;
  std::string typed;
  std::string kept;
};

class LineEditorLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LineEditorLimitTest, TypingBeyondTheLimitIsRefused) {
  const LimitCase& c = GetParam();
  LineEditor editor(c.limit, c.counts);
  Type(editor, c.typed);
  EXPECT_EQ(editor.Text(), c.kept);
}

// With 3 bytes allowed, the first umlaut takes 2 and the second would make 4, so it is refused
// whole instead of being cut. With 2 characters allowed, both fit although they take 4 bytes.
INSTANTIATE_TEST_SUITE_P(
    Limits, LineEditorLimitTest,
    ::testing::Values(LimitCase{"SpacesTakeTwo", 2, LineEditor::Limit::kCharacters, "315", "31"},
                      LimitCase{"LongDescTakesOne", 1, LineEditor::Limit::kCharacters, "|+", "|"},
                      LimitCase{"CharactersNotBytes", 2, LineEditor::Limit::kCharacters,
                                "\xC3\xA4\xC3\xB6\xC3\xBC", "\xC3\xA4\xC3\xB6"},
                      LimitCase{"BytesNotCharacters", 3, LineEditor::Limit::kBytes,
                                "\xC3\xA4\xC3\xB6", "\xC3\xA4"}),
    [](const auto& param_info) { return std::string(param_info.param.description); });

TEST(LineEditorTest, EditsAtTheCursorAndKeepsBytesThatAreNoUtf8) {
  LineEditor editor;
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // \xFF escape.
  editor.SetText(
      "/srv/\xFF"
      "bbs");  // a path need not be UTF-8
  EXPECT_EQ(editor.Text(),
            "/srv/\xFF"
            "bbs");
  // Delete and "x" replace the leading slash. At the end, Backspace drops the "s", and the "-"
  // goes in one place further left, giving "b-b".
  editor.Handle(Key::Of(Code::kHome));
  editor.Handle(Key::Of(Code::kDelete));
  Type(editor, "x");
  editor.Handle(Key::Of(Code::kEnd));
  editor.Handle(Key::Of(Code::kBackspace));
  editor.Handle(Key::Of(Code::kLeft));
  Type(editor, "-");
  EXPECT_EQ(editor.Text(),
            "xsrv/\xFF"
            "b-b");
  EXPECT_FALSE(editor.Handle(Key::F(2))) << "not an editing key";
  // Control characters are never typed into the text.
  editor.Handle(Key::Char(0x1B));
  EXPECT_EQ(editor.Text(),
            "xsrv/\xFF"
            "b-b");
}

TEST(LineEditorTest, TakesOnlyWhatItAccepts) {
  LineEditor editor(1, LineEditor::Limit::kCharacters);
  editor.SetAccept([](char32_t c) { return platform::Utf8ToCp850(EncodeUtf8(c)).has_value(); });
  Type(editor, "\u20ac");  // the euro sign: not in code page 850
  EXPECT_EQ(editor.Text(), "");
  // The refused euro sign must not have used up the single place, or this character would no
  // longer fit.
  Type(editor, "\u00a7");  // the section sign is
  EXPECT_EQ(editor.Text(), "\u00a7");
}

TEST(TextEditorTest, BreaksAndJoinsLines) {
  TextEditor editor;
  editor.SetText("first\nsecond");
  // SetText leaves the cursor at the start, so End stops after "first" and not after "second". One
  // step left then puts the break before the "t".
  editor.Handle(Key::Of(Code::kEnd));
  editor.Handle(Key::Of(Code::kLeft));
  editor.Handle(Key::Of(Code::kEnter));
  EXPECT_EQ(editor.Text(), "firs\nt\nsecond");
  editor.Handle(Key::Of(Code::kBackspace));
  EXPECT_EQ(editor.Text(), "first\nsecond");
  editor.Handle(Key::Of(Code::kEnd));
  // At the end of a line Delete pulls up the next one, as Backspace at the start of a line joins
  // it to the one before.
  editor.Handle(Key::Of(Code::kDelete));
  EXPECT_EQ(editor.Text(), "firstsecond");
  // Tab is text in this editor. It lands where the lines were joined, as the cursor did not move.
  editor.Handle(Key::Of(Code::kTab));
  EXPECT_EQ(editor.Text(), "first\tsecond");
  EXPECT_EQ(editor.row(), 0u);
}

}  // namespace
}  // namespace dorventa::tui
