/*
 * Checks the helpers that turn names, messages and numbers into text for the screen: making bytes
 * printable, measuring and clipping by columns, filling in places and choosing the language.
 * Printable, Clip and Format are tested on their arguments alone, whereas Tr, DescriptionLine and
 * ByteText follow the language last given to SetLanguage(). Tables of texts are also searched for
 * words of the wrong language.
 */
#include "tui/text.h"

#include <gtest/gtest.h>

#include "l10n/command_line.h"
#include "support/language_words.h"
#include "tui/arguments.h"

namespace dorventa::tui {
namespace {

struct PrintableCase {
  // Becomes the name of the test, so it must be unique and hold no blanks or punctuation, which
  // GoogleTest does not accept there.
  const char* description;
  std::string bytes;
  std::string shown;
};

class PrintableTest : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableTest, NothingReachesTheTerminalAsACommand) {
  EXPECT_EQ(Printable(GetParam().bytes), GetParam().shown);
}

// Control characters turn into their visible symbols, as ESC (0x1B) into U+241B, while a tab
// becomes a blank. C1 controls, direction overrides and broken UTF-8 become U+FFFD, one for each
// bad byte in the NotUtf8 case. Some literals are split because a hex escape would otherwise
// swallow a following digit or letter such as 2 or B.
INSTANTIATE_TEST_SUITE_P(
    Bytes, PrintableTest,
    ::testing::Values(PrintableCase{"Plain", "GAME.ZIP", "GAME.ZIP"},
                      PrintableCase{"Umlauts", "\xC3\xA4rger.zip", "\xC3\xA4rger.zip"},
                      PrintableCase{"Escape", "A\x1B[2JB", "A\xE2\x90\x9B[2JB"},
                      PrintableCase{"LineBreaks", "A\r\nB",
                                    "A\xE2\x90\x8D\xE2\x90\x8A"
                                    "B"},
                      PrintableCase{"Delete", "A\x7F", "A\xE2\x90\xA1"},
                      PrintableCase{"TabIsABlank", "A\tB", "A B"},
                      PrintableCase{"C1Csi",
                                    "A\xC2\x9B"
                                    "2J",
                                    "A\xEF\xBF\xBD"
                                    "2J"},
                      PrintableCase{"NotUtf8", "A\xFF\xFE", "A\xEF\xBF\xBD\xEF\xBF\xBD"},
                      PrintableCase{"CutSequence", "A\xC3", "A\xEF\xBF\xBD"},
                      PrintableCase{"DirectionOverride", "A\xE2\x80\xAEZ", "A\xEF\xBF\xBDZ"}),
    [](const auto& param_info) { return std::string(param_info.param.description); });

struct ClipCase {
  const char* description;
  std::string text;
  std::size_t columns;
  bool keep_end;
  std::string clipped;
};

class ClipTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipTest, FitsTheColumns) {
  const ClipCase& c = GetParam();
  const std::string clipped = Clip(c.text, c.columns, c.keep_end);
  EXPECT_EQ(clipped, c.clipped);
  // At most, not exactly: a wide character that does not fit leaves a column free.
  EXPECT_LE(Width(clipped), c.columns);
}

// The tilde takes one of the columns. Eight columns for the path leave seven for its end,
// "s/files". In four columns one wide character and the tilde take three, and a second wide
// character would need five. With no columns even the tilde is dropped.
INSTANTIATE_TEST_SUITE_P(
    Texts, ClipTest,
    ::testing::Values(ClipCase{"Fits", "ABC", 3, false, "ABC"},
                      ClipCase{"KeepsTheStart", "ABCDEF", 4, false, "ABC~"},
                      ClipCase{"KeepsTheEnd", "/srv/bbs/files", 8, true, "~s/files"},
                      ClipCase{"Umlauts", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", 3, false,
                               "\xC3\xA4\xC3\xB6~"},
                      ClipCase{"WideCharacters", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 4, false,
                               "\xE6\x97\xA5~"},
                      ClipCase{"Nothing", "ABC", 0, false, ""}),
    [](const auto& param_info) { return std::string(param_info.param.description); });

TEST(TextTest, WidthCountsColumns) {
  EXPECT_EQ(Width("ABC"), 3u);
  EXPECT_EQ(Width("\xC3\xA4"), 1u);                  // ä
  EXPECT_EQ(Width("e\xCC\x81"), 1u);                 // e and a combining acute
  EXPECT_EQ(Width("\xE6\x97\xA5\xE6\x9C\xAC"), 4u);  // two wide characters
  EXPECT_EQ(Pad("AB", 4), "AB  ");
}

TEST(TextTest, FormatReplacesEachPlaceOnce) {
  EXPECT_EQ(Format("Datei %1 in %2", {"A.ZIP", "/srv"}), "Datei A.ZIP in /srv");
  // An argument that holds a place of its own stays as it is.
  EXPECT_EQ(Format("%1 and %2", {"%2", "x"}), "%2 and x");
  // A place without an argument stays in the text.
  EXPECT_EQ(Format("%3", {"a"}), "%3");
}

// Each of the program's texts is in its language: the German holds no English
// word, the English no German one (support/language_words.h).
TEST(TextTest, EveryTextIsInItsLanguage) {
  // Without a lower bound an empty table would pass the loop below unnoticed.
  ASSERT_GE(Texts().size(), 60u);
  for (const auto& [german, english] : Texts()) {
    EXPECT_EQ(testing::EnglishWordIn(german), "") << german;
    EXPECT_EQ(testing::GermanWordIn(english), "") << english;
  }
}

// The command line of dorventa-tui in both languages: the usage's options
// and synopsis as they are, the rest in the language.
TEST(TextTest, TheCommandLineIsSaidInEitherLanguage) {
  for (const auto language : {l10n::Language::kGerman, l10n::Language::kEnglish}) {
    const std::string usage = Usage(language);
    EXPECT_NE(usage.find("[--settings FILE] [--as-root-in-shared-areas] [LEFT [RIGHT]]\n"),
              std::string::npos);
    std::size_t at = 0;
    // The step moves `at` past the line break before it searches again. Text after the last line
    // break would not be looked at, so the usage is expected to end with one.
    for (std::size_t end = usage.find('\n'); end != std::string::npos;
         at = end + 1, end = usage.find('\n', at)) {
      const std::string line = usage.substr(at, end - at);
      if (language == l10n::Language::kGerman) {
        EXPECT_EQ(testing::EnglishWordIn(line), "") << line;
      } else {
        EXPECT_EQ(testing::GermanWordIn(line), "") << line;
      }
    }
  }
  // The fixed words are translated and the variable part is kept, whether it stands behind them
  // or, as in the next case, before them. A line that is not known comes back unchanged.
  EXPECT_EQ(l10n::CommandLineText("unknown option: --bogus", l10n::Language::kGerman),
            "unbekannte Option: --bogus");
  EXPECT_EQ(l10n::CommandLineText("/srv/x: not a directory", l10n::Language::kGerman),
            "/srv/x: kein Verzeichnis");
  EXPECT_EQ(l10n::CommandLineText("unknown option: --bogus", l10n::Language::kEnglish),
            "unknown option: --bogus");
  EXPECT_EQ(l10n::CommandLineText("a line of its own", l10n::Language::kGerman),
            "a line of its own");
}

// The language outlives the test, which therefore ends with German set.
TEST(TextTest, TextsInEitherLanguage) {
  SetLanguage(l10n::Language::kEnglish);
  EXPECT_EQ(Tr("Sind Sie sich sicher ?"), "Are you sure ?");
  EXPECT_EQ(Tr("Ende"), "Exit");
  // A message of the operations, in code page 850, as the window shows it.
  EXPECT_EQ(DescriptionLine("Datei erfolgreich kopiert !"), "File copied successfully !");
  EXPECT_EQ(ByteText(1536), "1.5 KiB");
  SetLanguage(l10n::Language::kGerman);
  EXPECT_EQ(Tr("Sind Sie sich sicher ?"), "Sind Sie sich sicher ?");
  // Byte 0x94 is ö in code page 850 and comes out as UTF-8, even where nothing is translated.
  EXPECT_EQ(DescriptionLine("Datei gel\x94scht"), "Datei gel\xC3\xB6scht");
  // 1536 / 1024 is 1.5, and the decimal mark follows the language. Below 1024 the number stays in
  // bytes.
  EXPECT_EQ(ByteText(1536), "1,5 KiB");
  EXPECT_EQ(ByteText(512), "512 Bytes");
}

}  // namespace
}  // namespace dorventa::tui
