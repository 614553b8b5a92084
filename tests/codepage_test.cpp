#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace dorventa::platform {
namespace {

const std::string kNone = "<none>";

std::string Or(const std::optional<std::string>& text) {
  return text.value_or(kNone);
}

TEST(Utf8ToCp850, ConvertsWhatTheCodePageHas) {
  struct Case {
    std::string utf8, cp850;
  };
  const std::vector<Case> cases = {
      {"FILE.ZIP", "FILE.ZIP"},
      {"", ""},
      {"\xC3\xA4", "\x84"},      // ä
      {"\xC3\xB6", "\x94"},      // ö
      {"\xC3\xBC", "\x81"},      // ü
      {"\xC3\x84", "\x8E"},      // Ä
      {"\xC3\x9F", "\xE1"},      // ß
      {"\xE2\x96\x91", "\xB0"},  // light shade
      {"gr\xC3\xBC\xC3\x9F"
       "e.txt",
       "gr\x81\xE1"
       "e.txt"},
      {"\xE2\x82\xAC", kNone},   // the euro sign is not in code page 850
      {"a\xE4\xB8\xAD", kNone},  // nor is a CJK character
      {"\xC3", kNone},           // not UTF-8
      {"\xFF"
       "abc",
       kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(Or(Utf8ToCp850(c.utf8)), c.cp850) << c.utf8;
}

TEST(Cp850ToUtf8, EveryByteHasACharacterAndComesBack) {
  EXPECT_EQ(Cp850ToUtf8("Datei gel\x94scht"), "Datei gel\xC3\xB6scht");
  EXPECT_EQ(Cp850ToUtf8("ver\x84ndert"), "ver\xC3\xA4ndert");
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = Cp850ToUtf8(all);
  EXPECT_TRUE(IsValidUtf8(utf8));
  // Getting all 256 bytes back also shows that no two of them share a character, since one of such
  // a pair would return as the other.
  EXPECT_EQ(Or(Utf8ToCp850(utf8)), all);
  // Starts at 0x80 because ASCII takes a single byte in UTF-8, which the size check would reject.
  for (int b = 0x80; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_GT(Cp850ToUtf8(one).size(), 1u) << b;
    EXPECT_EQ(Or(Utf8ToCp850(Cp850ToUtf8(one))), one) << b;
  }
}

TEST(IsValidUtf8, AcceptsOnlyWellFormedSequences) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"plain ascii", true},
      {"\xC3\xA4", true},
      {"\xE2\x82\xAC", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
      {"\x80", false},             // a lone continuation byte
      {"\xC3", false},             // cut short
      {"\xE2\x82", false},
      {"\xC3\x41", false},  // the second byte is no continuation
      {"\xC0\xAF", false},  // overlong
      {"\xE0\x80\xAF", false},
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\xF8\x88\x80\x80\x80", false},
      {"\xFF", false},
      {std::string("a\0b", 3), true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(CatalogueName, ConvertsOnceOrTakesTheBytes) {
  struct Case {
    std::string file_name, catalogue_name;
  };
  const std::vector<Case> cases = {
      {"readme.txt", "readme.txt"},
      {"\xC3\xA4rger.zip", "\x84rger.zip"},  // UTF-8 to code page 850
      {"\x84rger.zip", "\x84rger.zip"},      // not UTF-8: taken as its bytes
      {"\xFF\xFE", "\xFF\xFE"},
      {"\xE2\x82\xAC.zip", kNone},  // a character code page 850 lacks
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Or(CatalogueName(c.file_name)), c.catalogue_name) << c.file_name;
}

}  // namespace
}  // namespace dorventa::platform
