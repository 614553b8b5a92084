/*
 * Checks how the settings record is laid out, read, stored and located. EncodeSettings and
 * DecodeSettings are tested on bytes alone; the SettingsFile tests put such bytes under the
 * settings file's name and compare what the readers return with what the record holds. The store
 * tests first arrange what lies under that name, then expect either a whole new record or a
 * StoreRefused with the old content untouched. Others set a fault hook on the area's file layer to
 * record the order of operations or to make a chosen one fail, and clear it before inspecting the
 * result.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/io_error.h"
#include "platform/paths.h"
#include "settings/settings_dialog.h"
#include "support/scoped_env.h"
#include "test_area.h"
#include "test_names.h"

namespace dorventa::settings {
namespace {

using platform::IoError;
using testing::MakeReadOnly;
using testing::TestArea;

// The size is passed along because a record contains zero bytes, at which a string built from the
// pointer alone would end.
std::string Bytes(const Record& record) {
  return {reinterpret_cast<const char*>(record.data()), record.size()};
}

std::string At(const std::string& bytes, std::size_t offset, std::size_t size) {
  return bytes.substr(offset, size);
}

// Takes the drive bytes from the first characters of the paths, which has to happen before the
// strings are moved from. An empty path would give '\0', since indexing a string at its size is
// defined.
Settings Example(std::string dir1, std::string dir2) {
  Settings settings;
  settings.LongDescChar = '+';
  settings.SpaceCount = 3;
  settings.Drive1 = dir1[0];
  settings.Drive2 = dir2[0];
  settings.StartDir1 = std::move(dir1);
  settings.StartDir2 = std::move(dir2);
  return settings;
}

// The layout as offsets: marker at 0, character at 1, space count at 2 with the low byte first,
// drive bytes at 4 and 5, then two 256-byte fields at 6 and 262. A path field is a length byte
// followed by up to 255 characters, so the record is 6 + 256 + 256 = 518 bytes.
TEST(EncodeSettings, MatchesTheExampleRecordByteForByte) {
  const std::string bytes = Bytes(EncodeSettings(Example("C:\\", "D:\\FILES")));
  ASSERT_EQ(bytes.size(), 518u);
  // The length 6 is given because the count's high byte is zero and would end the literal early.
  EXPECT_EQ(At(bytes, 0, 6), std::string("\x02\x2B\x03\x00\x43\x44", 6));
  EXPECT_EQ(At(bytes, 6, 4), "\x03\x43\x3A\x5C");
  EXPECT_EQ(At(bytes, 262, 9), "\x08\x44\x3A\x5C\x46\x49\x4C\x45\x53");
  // The filler bytes are written as zeros.
  EXPECT_EQ(At(bytes, 10, 252), std::string(252, '\0'));
  EXPECT_EQ(At(bytes, 271, 247), std::string(247, '\0'));
}

TEST(EncodeSettings, LinuxStartDirectories) {
  const std::string bytes = Bytes(EncodeSettings(Example("/", "/FILES")));
  ASSERT_EQ(bytes.size(), kRecordSize);
  EXPECT_EQ(At(bytes, 0, 6), std::string("\x02\x2B\x03\x00\x2F\x2F", 6));
  EXPECT_EQ(At(bytes, 6, 2), "\x01\x2F");
  EXPECT_EQ(At(bytes, 8, 254), std::string(254, '\0'));
  EXPECT_EQ(At(bytes, 262, 7), "\x06\x2F\x46\x49\x4C\x45\x53");
  EXPECT_EQ(At(bytes, 269, 249), std::string(249, '\0'));
}

// -3 is 0xFFFD in 16 bits and is stored as FD FF. The second byte shows that kNoLongDescChar is
// stored as 1. A path of 300 characters is cut to 255, the largest number the length byte holds,
// and the empty path is just a length of 0.
TEST(EncodeSettings, FieldsAtTheirOffsets) {
  Settings settings;
  settings.Marker = 2;
  settings.LongDescChar = kNoLongDescChar;
  settings.SpaceCount = -3;
  settings.Drive1 = 'x';
  settings.Drive2 = 'y';
  settings.StartDir1 = std::string(300, 'a');  // cut to the capacity
  settings.StartDir2 = "";
  const std::string bytes = Bytes(EncodeSettings(settings));
  EXPECT_EQ(At(bytes, 0, 6), "\x02\x01\xFD\xFFxy");
  EXPECT_EQ(At(bytes, 6, 1), "\xFF");
  EXPECT_EQ(At(bytes, 7, 255), std::string(255, 'a'));
  EXPECT_EQ(At(bytes, 262, 1), std::string(1, '\0'));
}

// The filler is 0xAA here, so a decoder that looked for a terminating zero or took the whole field
// would return a path with garbage behind it. Only the length byte may decide where the path ends.
TEST(DecodeSettings, ReadsTheExampleRecordAndIgnoresTheFiller) {
  std::string bytes(kRecordSize, '\xAA');
  bytes.replace(0, 6, std::string("\x02\x2B\x03\x00\x43\x44", 6));
  bytes.replace(6, 4, "\x03\x43\x3A\x5C");
  bytes.replace(262, 9, "\x08\x44\x3A\x5C\x46\x49\x4C\x45\x53");
  Settings settings = DecodeSettings(bytes);
  EXPECT_EQ(settings, Example("C:\\", "D:\\FILES"));
  EXPECT_EQ(ContinuationPrefix(settings.LongDescChar, settings.SpaceCount), "   +");
}

// -300 needs both count bytes: it is 0xFED4, stored as D4 FE. 0xFF shows that the highest byte
// value is an ordinary character, not a sign for none.
TEST(DecodeSettings, RoundTrip) {
  Settings settings = Example("/home/bbs/files/", "/srv/\x84");
  settings.SpaceCount = -300;
  settings.LongDescChar = 0xFF;
  EXPECT_EQ(DecodeSettings(Bytes(EncodeSettings(settings))), settings);
}

// The prefix is the blanks followed by the character, cut to 255 bytes in all. With a count of 254
// the character just fits as byte 255; from 255 on the blanks fill the prefix and the character is
// dropped. A count of zero or below gives no blanks, so the character stands alone, or the prefix
// is empty for kNoLongDescChar.
TEST(ContinuationPrefix, SpacesThenTheCharacter) {
  struct Case {
    unsigned char long_desc_char;
    std::int16_t space_count;
    std::string prefix;
  };
  const std::vector<Case> cases = {
      {'+', 3, "   +"},
      {'|', 31, std::string(31, ' ') + "|"},
      {kNoLongDescChar, 4, "    "},
      {kNoLongDescChar, -3, ""},
      {kNoLongDescChar, 0, ""},
      {'+', 0, "+"},
      {'+', -1, "+"},
      {'+', 254, std::string(254, ' ') + "+"},
      {'+', 255, std::string(255, ' ')},
      {'+', 300, std::string(255, ' ')},
      {'+', INT16_MAX, std::string(255, ' ')},
      {kNoLongDescChar, 300, std::string(255, ' ')},
      {0, 1, std::string(" \0", 2)},  // a stored NUL is a character like any other
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ContinuationPrefix(c.long_desc_char, c.space_count), c.prefix)
        << int{c.long_desc_char} << ", " << c.space_count;
    TestArea area;
    area.WriteSettings(c.long_desc_char, c.space_count);
    EXPECT_EQ(area.settings.GetContinuationPrefix(), c.prefix)
        << "from the file: " << int{c.long_desc_char} << ", " << c.space_count;
  }
}

// A missing path or count reads as zero, but a missing character reads as kNoLongDescChar: a zero
// there would be a real NUL in the prefix. The path length is taken as stored even when the
// characters run out, so a length of 3 with only "/a" present gives three characters, the last a
// zero.
TEST(SettingsFile, ShortFileWithTheMarkerReadsMissingBytesAsZeros) {
  struct Case {
    std::string bytes;
    std::string prefix;
    std::int16_t space_count;
    std::string dir1, dir2;
  };
  std::string up_to_dir2 = std::string("\x02+\x03\x00//\x01/", 8);
  up_to_dir2.resize(262, '\0');
  const std::vector<Case> cases = {
      {"\x02", "", 0, "", ""},
      {"\x02+", "+", 0, "", ""},
      {"\x02+\x03", "   +", 3, "", ""},
      {std::string("\x02+\x03\x00", 4), "   +", 3, "", ""},
      {std::string("\x02+\x03\x00//", 6), "   +", 3, "", ""},
      {std::string("\x02+\x03\x00//\x03/a", 9), "   +", 3, std::string("/a\0", 3), ""},
      {up_to_dir2, "   +", 3, "/", ""},
      {up_to_dir2 + "\x04/ab", "   +", 3, "/", std::string("/ab\0", 4)},
  };
  for (const Case& c : cases) {
    TestArea area;
    testing::WriteBytes(area.settings_path(), c.bytes);
    SCOPED_TRACE(std::to_string(c.bytes.size()) + " bytes");
    EXPECT_TRUE(area.settings.SettingsFileValid());
    EXPECT_EQ(area.settings.GetContinuationPrefix(), c.prefix);
    Settings loaded = area.settings.LoadSettings();
    EXPECT_EQ(loaded.Marker, kMarker);
    if (c.bytes.size() < 2) {
      EXPECT_EQ(loaded.LongDescChar, kNoLongDescChar) << "a missing LongDesc character is none";
    }
    EXPECT_EQ(loaded.SpaceCount, c.space_count);
    EXPECT_EQ(loaded.StartDir1, c.dir1);
    EXPECT_EQ(loaded.StartDir2, c.dir2);
    EXPECT_EQ(area.settings.GetStartDir1(), c.dir1);
    EXPECT_EQ(area.settings.GetStartDir2(), c.dir2);
  }
}

// Valid means that the file can be read and begins with byte 2. Its length does not count, so the
// marker alone passes while 518 zero bytes do not. A missing file or a directory gives false
// instead of an error.
TEST(SettingsFile, SettingsFileValid) {
  struct Case {
    const char* what;
    void (*prepare)(TestArea& area);
    bool valid;
  };
  const Case cases[] = {
      {"a stored record", [](TestArea&) {}, true},
      {"missing", [](TestArea& area) { ASSERT_EQ(::unlink(area.settings_path().c_str()), 0); },
       false},
      {"empty", [](TestArea& area) { testing::WriteBytes(area.settings_path(), ""); }, false},
      {"first byte 3",
       [](TestArea& area) {
         std::string bytes = Bytes(EncodeSettings(Example("/", "/FILES")));
         bytes[0] = '\x03';
         testing::WriteBytes(area.settings_path(), bytes);
       },
       false},
      {"first byte 0",
       [](TestArea& area) { testing::WriteBytes(area.settings_path(), std::string(518, '\0')); },
       false},
      {"the marker alone",
       [](TestArea& area) { testing::WriteBytes(area.settings_path(), "\x02"); }, true},
      {"read-only", [](TestArea& area) { MakeReadOnly(area.settings_path()); }, true},
      {"a directory in its place",
       [](TestArea& area) {
         // The record has to go first, since a directory cannot take a name in use. A failing
         // ASSERT in here leaves only the lambda, not the test.
         ASSERT_EQ(::unlink(area.settings_path().c_str()), 0);
         area.Dir("KALDURIN.INI");
       },
       false},
  };
  for (const Case& c : cases) {
    TestArea area;
    c.prepare(area);
    EXPECT_EQ(area.settings.SettingsFileValid(), c.valid) << c.what;
  }
}

// The readers do not check the marker themselves; a caller that needs a valid file has to ask
// SettingsFileValid first.
TEST(SettingsFile, FileWithAnotherMarkerIsStillRead) {
  TestArea area;
  std::string bytes = Bytes(EncodeSettings(Example("/", "/FILES")));
  bytes[0] = '\x03';
  testing::WriteBytes(area.settings_path(), bytes);
  EXPECT_FALSE(area.settings.SettingsFileValid());
  EXPECT_EQ(area.settings.GetContinuationPrefix(), "   +");
  EXPECT_EQ(area.settings.GetStartDir2(), "/FILES");
}

// Unlike SettingsFileValid, which answers false, the readers have no value to give for a missing
// file and raise. The error carries the path and the system's ENOENT, so a caller can tell this
// case apart.
TEST(SettingsFile, MissingFileRaisesInEveryReader) {
  TestArea area;
  ASSERT_EQ(::unlink(area.settings_path().c_str()), 0);
  try {
    area.settings.GetContinuationPrefix();
    ADD_FAILURE() << "no error raised";
  } catch (const IoError& error) {
    EXPECT_EQ(error.path(), area.settings_path());
    EXPECT_EQ(error.error_number(), ENOENT);
  }
  EXPECT_THROW(area.settings.GetStartDir1(), IoError);
  EXPECT_THROW(area.settings.GetStartDir2(), IoError);
  EXPECT_THROW(area.settings.LoadSettings(), IoError);
}

// Only storing writes the settings file: a read-only one serves every reader.
TEST(SettingsFile, ReadOnlyFileIsReadButNotStored) {
  TestArea area;
  area.settings.StoreSettings(Example("/up", "/down"));
  const std::string before = *testing::ReadBytes(area.settings_path());
  MakeReadOnly(area.settings_path());
  EXPECT_TRUE(area.settings.SettingsFileValid());
  EXPECT_EQ(area.settings.GetContinuationPrefix(), "   +");
  EXPECT_EQ(area.settings.GetStartDir1(), "/up");
  EXPECT_EQ(area.settings.LoadSettings(), Example("/up", "/down"));
  try {
    area.settings.StoreSettings(Example("/", "/"));
    ADD_FAILURE() << "a read-only settings file was written";
  } catch (const StoreRefused& refused) {
    EXPECT_EQ(refused.reason(), StoreRefusal::kReadOnly);
  }
  EXPECT_EQ(*testing::ReadBytes(area.settings_path()), before);
}

TEST(SettingsFile, StoreWritesTheWholeRecordAndEveryCallReadsItAnew) {
  TestArea area;
  // Exactly kRecordSize bytes, so the store accepts the file although it has no marker; the 1000
  // bytes of 'x' in the StoreTargetTest table are refused.
  testing::WriteBytes(area.settings_path(),
                      std::string(kRecordSize, 'x'));  // a record of other bytes
  const Settings first = Example("/", "/FILES");
  area.settings.StoreSettings(first);
  EXPECT_EQ(*testing::ReadBytes(area.settings_path()), Bytes(EncodeSettings(first)));
  EXPECT_EQ(area.settings.LoadSettings(), first);
  EXPECT_EQ(area.settings.GetContinuationPrefix(), "   +");
  EXPECT_EQ(area.settings.GetStartDir1(), "/");
  EXPECT_EQ(area.settings.GetStartDir2(), "/FILES");

  // No reader may keep values from before: the same SettingsFile object must return the new ones
  // directly after this second store.
  Settings second = first;
  second.LongDescChar = '|';
  second.SpaceCount = 1;
  second.StartDir1 = "/srv/bbs";
  area.settings.StoreSettings(second);
  EXPECT_EQ(area.settings.GetContinuationPrefix(), " |");
  EXPECT_EQ(area.settings.GetStartDir1(), "/srv/bbs");
}

// StoreSettings writes the drive bytes it is given and does not compare them with the paths;
// deriving them is done earlier, in SettingsFromEntries.
TEST(SettingsFile, DriveBytesThatDisagreeWithThePathsAreStoredAsGiven) {
  TestArea area;
  Settings settings = Example("/a", "/b");
  settings.Drive1 = 'X';
  settings.Drive2 = '\0';
  area.settings.StoreSettings(settings);
  EXPECT_TRUE(area.settings.SettingsFileValid());
  EXPECT_EQ(area.settings.GetContinuationPrefix(), "   +");
  EXPECT_EQ(area.settings.GetStartDir1(), "/a");
  EXPECT_EQ(area.settings.GetStartDir2(), "/b");
  const std::optional<std::string> bytes = testing::ReadBytes(area.settings_path());
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), kRecordSize);
  EXPECT_EQ(At(*bytes, 4, 2), std::string("X\0", 2));
}

// Two files that differ only in the drive bytes: one whose bytes agree with the
// start directories' first characters, one whose bytes do not (and one where they
// are zero). Everything read from them is the same, and a record stored again
// from what the settings dialog shows takes its drive bytes from the paths.
TEST(SettingsFile, DriveBytesAreNeverReadBack) {
  const std::string agreeing = Bytes(EncodeSettings(Example("/srv/bbs", "/home/arc")));
  ASSERT_EQ(At(agreeing, 4, 2),
            "/"
            "/");
  for (const std::string& drives :
       {std::string("XY"), std::string("\0\0", 2), std::string("\xFF:", 2)}) {
    std::string disagreeing = agreeing;
    disagreeing.replace(4, 2, drives);
    TestArea area;
    const std::string dir = area.Dir("a");
    const std::string dir_b = area.Dir("b");
    SettingsFile first(area.fs, SettingsLocation{area.Write(dir, "KALDURIN.INI", agreeing), false});
    SettingsFile second(area.fs,
                        SettingsLocation{area.Write(dir_b, "KALDURIN.INI", disagreeing), false});
    EXPECT_EQ(second.SettingsFileValid(), first.SettingsFileValid());
    EXPECT_EQ(second.GetContinuationPrefix(), first.GetContinuationPrefix());
    EXPECT_EQ(second.GetStartDir1(), "/srv/bbs");
    EXPECT_EQ(second.GetStartDir2(), "/home/arc");
    // SettingsEntries carries two paths but no drive bytes, so going through it drops the odd
    // ones. SettingsFromEntries then puts '/' in both places, and the stored file equals the
    // agreeing one in all 518 bytes.
    const SettingsEntries entries = EntriesFromSettings(second.LoadSettings());
    EXPECT_EQ(entries, EntriesFromSettings(first.LoadSettings()));
    second.StoreSettings(SettingsFromEntries(entries));
    EXPECT_EQ(testing::ReadBytes(second.path()), agreeing)
        << "the drive bytes come from the paths again";
  }
}

// The file is empty and so not valid, which shows that its presence alone decides the place. No
// directory has to be created then, as it already exists.
TEST(SettingsFilePathFor, BesideTheExecutableWhenTheFileLiesThere) {
  TestArea area;
  const std::string bin = area.Dir("bin");
  const std::string config = platform::JoinPath(area.root(), "config");
  area.Write(bin, "KALDURIN.INI", "");
  SettingsLocation location =
      SettingsFilePathFor(area.fs, platform::JoinPath(bin, "dorventa"), config);
  EXPECT_EQ(location.path, platform::JoinPath(bin, "KALDURIN.INI"));
  EXPECT_FALSE(location.create_directory);
}

TEST(SettingsFilePathFor, InTheConfigurationDirectoryOtherwise) {
  TestArea area;
  const std::string bin = area.Dir("bin");
  area.Write(bin, "kaldurin.ini", "");  // the settings file's name is exact
  // Nothing exists yet under the configuration directory, so the location asks for the directory
  // to be created on storing. A trailing slash on the configured path must not double up in the
  // result.
  for (const std::string& config : {area.root() + "/config", area.root() + "/config/"}) {
    SettingsLocation location =
        SettingsFilePathFor(area.fs, platform::JoinPath(bin, "dorventa"), config);
    EXPECT_EQ(location.path, area.root() + "/config/dorventa/KALDURIN.INI");
    EXPECT_TRUE(location.create_directory);
  }
}

// The executable's directory is "/" itself, so the join must not give "//KALDURIN.INI" or a bare
// name. The empty configuration directory makes the executable's place the answer though the test
// puts no file there.
TEST(SettingsFilePathFor, ExecutableInTheRootDirectory) {
  TestArea area;
  SettingsLocation location = SettingsFilePathFor(area.fs, "/dorventa", "");
  EXPECT_EQ(location.path, "/KALDURIN.INI");
  EXPECT_FALSE(location.create_directory);
}

TEST(SettingsFilePath, UsesTheRunningProgramAndXdgConfigHome) {
  TestArea area;
  testing::ScopedEnv config_home("XDG_CONFIG_HOME", area.root().c_str());
  const SettingsLocation location = SettingsFilePath();
  // No KALDURIN.INI lies beside the test program.
  EXPECT_EQ(location.path, area.root() + "/dorventa/KALDURIN.INI");
  EXPECT_TRUE(location.create_directory);
}

// Three levels are missing under the area's root, config, nested and dorventa, and a store with
// create_directory set makes them all. Before that the file is simply not valid.
TEST(SettingsFile, StoreCreatesTheConfigurationDirectory) {
  TestArea area;
  const std::string path = area.root() + "/config/nested/dorventa/KALDURIN.INI";
  SettingsFile file(area.fs, {path, true});
  EXPECT_FALSE(file.SettingsFileValid());
  file.StoreSettings(Example("/", "/FILES"));
  EXPECT_TRUE(file.SettingsFileValid());
  EXPECT_EQ(testing::ReadBytes(path)->size(), kRecordSize);
}

// With create_directory unset, the missing directory surfaces as an IoError and stays missing.
TEST(SettingsFile, StoreBesideTheExecutableCreatesNoDirectory) {
  TestArea area;
  const std::string path = area.root() + "/missing/KALDURIN.INI";
  SettingsFile file(area.fs, {path, false});
  EXPECT_THROW(file.StoreSettings(Example("/", "/")), IoError);
  EXPECT_FALSE(testing::EntryExists(area.root() + "/missing"));
}

// ---------------------------------------------------------------------------
// What StoreSettings may write over

// The names in the settings file's directory other than the file itself and
// the directory "real" that the link tests use: a leftover temporary file shows here.
std::vector<std::string> Strays(TestArea& area) {
  std::vector<std::string> strays;
  for (const std::string& name : area.fs.ListNames(area.root())) {
    if (name != "KALDURIN.INI" && name != "real") strays.push_back(name);
  }
  return strays;
}

struct TargetCase {
  const char* what;
  std::function<void(TestArea&)> prepare;  // what lies under the settings file's name
  std::optional<StoreRefusal> refused;     // nothing: the record is written
};

class StoreTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(StoreTargetTest, WritesOnlyOverASettingsRecord) {
  const TargetCase& c = GetParam();
  TestArea area;
  ASSERT_EQ(::unlink(area.settings_path().c_str()), 0);
  c.prepare(area);
  // Held as an optional, which has room for a name with no bytes behind it, such as a dangling
  // link; two empty ones compare equal below.
  const std::optional<std::string> before = testing::ReadBytes(area.settings_path());
  const Settings stored = Example("/srv/a", "/srv/b");
  if (c.refused) {
    try {
      area.settings.StoreSettings(stored);
      ADD_FAILURE() << "written";
    } catch (const StoreRefused& refused) {
      EXPECT_EQ(refused.reason(), *c.refused);
      EXPECT_EQ(refused.path(), area.settings_path());
      EXPECT_NE(std::string(refused.what()).find(area.settings_path()), std::string::npos);
    }
    EXPECT_EQ(testing::ReadBytes(area.settings_path()), before) << "unchanged";
  } else {
    area.settings.StoreSettings(stored);
    EXPECT_EQ(testing::ReadBytes(area.settings_path()), Bytes(EncodeSettings(stored)));
    EXPECT_EQ(area.settings.LoadSettings(), stored);
  }
  // front() is evaluated only when the check fails, which is when the list has an entry; on an
  // empty list it would be undefined.
  EXPECT_TRUE(Strays(area).empty()) << Strays(area).front();
}

std::string RecordWithMarker(char marker) {
  std::string bytes = Bytes(EncodeSettings(Example("/", "/FILES")));
  bytes[0] = marker;
  return bytes;
}

// A regular file may be written over when it is empty, when it has exactly 518 bytes whatever its
// marker, or when it is shorter and begins with the marker. So 517 bytes beginning with 2 are
// taken, 519 are refused in spite of the marker, and 100 bytes beginning with 3 are refused. The
// rows from the read-only record on are refused for what the entry is, not for its bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, StoreTargetTest,
    ::testing::Values(
        TargetCase{"missing", [](TestArea&) {}, std::nullopt},
        TargetCase{"empty", [](TestArea& a) { testing::WriteBytes(a.settings_path(), ""); },
                   std::nullopt},
        TargetCase{
            "a record",
            [](TestArea& a) { testing::WriteBytes(a.settings_path(), RecordWithMarker('\x02')); },
            std::nullopt},
        TargetCase{
            "518 bytes with another marker",
            [](TestArea& a) { testing::WriteBytes(a.settings_path(), RecordWithMarker('\x03')); },
            std::nullopt},
        TargetCase{"the marker alone",
                   [](TestArea& a) { testing::WriteBytes(a.settings_path(), "\x02"); },
                   std::nullopt},
        TargetCase{"a record cut short",
                   [](TestArea& a) {
                     testing::WriteBytes(a.settings_path(),
                                         RecordWithMarker('\x02').substr(0, 517));
                   },
                   std::nullopt},
        TargetCase{"one byte too many",
                   [](TestArea& a) {
                     testing::WriteBytes(a.settings_path(), RecordWithMarker('\x02') + "x");
                   },
                   StoreRefusal::kForeignContent},
        TargetCase{
            "a text file",
            [](TestArea& a) { testing::WriteBytes(a.settings_path(), std::string(1000, 'x')); },
            StoreRefusal::kForeignContent},
        TargetCase{"short without the marker",
                   [](TestArea& a) {
                     testing::WriteBytes(a.settings_path(),
                                         RecordWithMarker('\x03').substr(0, 100));
                   },
                   StoreRefusal::kForeignContent},
        TargetCase{"one byte, not the marker",
                   [](TestArea& a) { testing::WriteBytes(a.settings_path(), "#"); },
                   StoreRefusal::kForeignContent},
        TargetCase{"a read-only record",
                   [](TestArea& a) {
                     testing::WriteBytes(a.settings_path(), RecordWithMarker('\x02'));
                     MakeReadOnly(a.settings_path());
                   },
                   StoreRefusal::kReadOnly},
        TargetCase{"a directory", [](TestArea& a) { a.Dir("KALDURIN.INI"); },
                   StoreRefusal::kDirectory},
        TargetCase{"a named pipe",
                   [](TestArea& a) { ASSERT_EQ(::mkfifo(a.settings_path().c_str(), 0644), 0); },
                   StoreRefusal::kNotRegular},
        TargetCase{
            "a link to nothing",
            [](TestArea& a) { ASSERT_EQ(::symlink("gone.ini", a.settings_path().c_str()), 0); },
            StoreRefusal::kDanglingLink}),
    testing::NamedBy(&TargetCase::what));

// The store has to carry the permissions over itself, because the rename brings in a new file with
// a mode of its own; 0600 must survive that.
TEST(SettingsFile, StoreReplacesTheFileAndKeepsItsPermissions) {
  TestArea area;
  ASSERT_EQ(::chmod(area.settings_path().c_str(), 0600), 0);
  struct stat old_stat {};
  ASSERT_EQ(::stat(area.settings_path().c_str(), &old_stat), 0);
  std::vector<std::pair<platform::FsOp, std::string>> seen;
  area.fs.SetFaultHook([&seen](platform::FsOp op, const std::string& path) {
    seen.emplace_back(op, path);
    return 0;
  });
  area.settings.StoreSettings(Example("/x", "/y"));
  // Cleared before the checks: reading the start directory below could otherwise append to seen,
  // and its last entries would no longer be those of the store.
  area.fs.SetFaultHook(nullptr);
  struct stat new_stat {};
  ASSERT_EQ(::stat(area.settings_path().c_str(), &new_stat), 0);
  // The new file is created while the old one still exists, so the two cannot share an inode
  // number.
  EXPECT_NE(new_stat.st_ino, old_stat.st_ino) << "a new file took the name";
  EXPECT_EQ(new_stat.st_mode & 07777, 0600u);
  EXPECT_EQ(area.settings.GetStartDir1(), "/x");

  // The record went to a hidden file beside it, flushed before the rename, and
  // the directory was flushed after it.
  auto find = [&seen](platform::FsOp op, std::string_view path_part) {
    for (std::size_t i = 0; i < seen.size(); ++i) {
      if (seen[i].first == op && seen[i].second.find(path_part) != std::string::npos) return i;
    }
    return seen.size();
  };
  const std::string hidden = area.root() + "/.dorventa-KALDURIN.INI.";
  const std::size_t create = find(platform::FsOp::Create, hidden);
  const std::size_t write = find(platform::FsOp::Write, hidden);
  const std::size_t sync = find(platform::FsOp::Sync, hidden);
  const std::size_t rename = find(platform::FsOp::Rename, hidden);
  ASSERT_LT(rename, seen.size());
  EXPECT_LT(create, write);
  EXPECT_LT(write, sync);
  EXPECT_LT(sync, rename);
  EXPECT_EQ(seen[create].second.size(), hidden.size() + 6);
  EXPECT_EQ(seen.back(), std::make_pair(platform::FsOp::Sync, area.root()));
  EXPECT_EQ(rename, seen.size() - 2) << "the directory is flushed right after the rename";
  EXPECT_EQ(find(platform::FsOp::Create, area.settings_path()), seen.size())
      << "the settings file itself is never emptied";
}

// Where renaming would change what the name stands for, the record is written
// into the file that is there: a link stays a link, hard links stay together.
TEST(SettingsFile, StoreThroughALinkOrIntoAHardLinkedFileKeepsTheLinks) {
  for (bool symbolic : {true, false}) {
    SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
    TestArea area;
    const std::string real = area.Write(area.Dir("real"), "settings.bin", RecordWithMarker('\x02'));
    ASSERT_EQ(::unlink(area.settings_path().c_str()), 0);
    ASSERT_EQ(symbolic ? ::symlink(real.c_str(), area.settings_path().c_str())
                       : ::link(real.c_str(), area.settings_path().c_str()),
              0);
    const Settings stored = Example("/linked", "/b");
    area.settings.StoreSettings(stored);
    // Read under the other name: had the store put a new file in place of the link, this one would
    // still hold the old record.
    EXPECT_EQ(testing::ReadBytes(real), Bytes(EncodeSettings(stored)));
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it. For a hard link, the count would
    // drop to 1 if the store gave the name to a new file.
    ASSERT_EQ(::lstat(area.settings_path().c_str(), &st), 0);
    if (symbolic) {
      EXPECT_TRUE(S_ISLNK(st.st_mode));
    } else {
      EXPECT_EQ(st.st_nlink, 2u);
    }
    EXPECT_TRUE(Strays(area).empty());
  }
}

// A settings file this user may not write (another user's, in a directory this
// user may not create files in) is a refusal that says why, not a failure.
TEST(SettingsFile, AFileThisUserMayNotWriteIsARefusalThatSaysWhy) {
  for (bool linked : {false, true}) {
    TestArea area;
    const std::string before = *testing::ReadBytes(area.settings_path());
    if (linked) {
      // A second hard link makes the store write in place.
      ASSERT_EQ(::link(area.settings_path().c_str(), (area.settings_path() + ".2").c_str()), 0);
    }
    // A path counts as lying beside the settings file when its last slash is at the same index.
    // That covers the file itself and the hidden one next to it, and leaves the directory's own
    // path alone, so both the replacing and the in-place store run into EACCES.
    area.fs.SetFaultHook([&area](platform::FsOp op, const std::string& path) {
      const bool beside = path.rfind('/') == area.settings_path().rfind('/');
      return beside && (op == platform::FsOp::Create || op == platform::FsOp::Open) ? EACCES : 0;
    });
    try {
      area.settings.StoreSettings(Example("/", "/"));
      ADD_FAILURE() << "stored";
    } catch (const StoreRefused& refused) {
      EXPECT_EQ(refused.reason(), StoreRefusal::kNotWritable);
      EXPECT_EQ(std::string(refused.what()),
                "Einstellungen nicht gespeichert: " + area.settings_path() +
                    " l\u00e4sst sich von diesem Benutzer nicht schreiben: " +
                    platform::ErrorText(EACCES));
    }
    area.fs.SetFaultHook(nullptr);
    EXPECT_EQ(*testing::ReadBytes(area.settings_path()), before);
  }
}

// Every step of the file layer fails in turn: the settings file is afterwards
// the whole old record or the whole new one (the new one only when the error
// came after the rename, or not at all), and no temporary file is left behind.
TEST(SettingsFile, AFailingStepLeavesTheOldRecordWhole) {
  const Settings stored = Example("/new", "/new");
  const std::string new_bytes = Bytes(EncodeSettings(stored));
  for (bool linked : {false, true}) {
    // The file the record goes into: the settings file, or the file its link names.
    auto prepare = [linked](TestArea& area) {
      if (!linked) return area.settings_path();
      const std::string real =
          area.Write(area.Dir("real"), "settings.bin", *testing::ReadBytes(area.settings_path()));
      // EXPECT stands here because the lambda returns a value, and a failing ASSERT can only leave
      // a void function.
      EXPECT_EQ(::unlink(area.settings_path().c_str()), 0);
      EXPECT_EQ(::symlink(real.c_str(), area.settings_path().c_str()), 0);
      return real;
    };
    int steps = 0;
    {
      // A trial store counts its operations. The hook is set after prepare, so only the store is
      // counted, and the runs below, which start the same way, meet the same steps.
      TestArea area;
      prepare(area);
      auto count = std::make_shared<int>(0);
      area.fs.SetFaultHook(testing::CountOperations(count));
      area.settings.StoreSettings(stored);
      steps = *count;
    }
    ASSERT_GT(steps, 4);
    for (int error : {EIO, ENOSPC}) {
      for (int k = 1; k <= steps; ++k) {
        SCOPED_TRACE(std::string(linked ? "in place, " : "replaced, ") + "step " +
                     std::to_string(k) + ", " + std::strerror(error));
        TestArea area;
        const std::string path = prepare(area);
        const std::string old_bytes = *testing::ReadBytes(path);
        ASSERT_NE(old_bytes, new_bytes);
        area.fs.SetFaultHook(testing::FailNth(k, error));
        bool failed = false;
        try {
          area.settings.StoreSettings(stored);
        } catch (const IoError& e) {
          // EIO and ENOSPC come through as an IoError with the number unchanged, where EACCES on
          // opening or creating becomes a StoreRefused.
          failed = true;
          EXPECT_EQ(e.error_number(), error);
        }
        area.fs.SetFaultHook(nullptr);
        EXPECT_TRUE(failed) << "every step counts";
        const std::optional<std::string> now = testing::ReadBytes(path);
        ASSERT_TRUE(now.has_value());
        // In place there is no rename to hide an unfinished write behind, so this is the demanding
        // case: even when a write fails midway, the file must end up as one whole record.
        EXPECT_TRUE(*now == old_bytes || *now == new_bytes) << now->size() << " bytes";
        // When replacing, the last step is the flush of the directory. With k == steps the new
        // record already has the name although the store reports an error.
        if (!linked && k < steps) {
          EXPECT_EQ(*now, old_bytes) << "only the last step follows the rename";
        }
        EXPECT_TRUE(Strays(area).empty()) << Strays(area).front();
      }
    }
  }
}

}  // namespace
}  // namespace dorventa::settings
