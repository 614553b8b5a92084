// dorventa-cli end to end: the real program on real directories.

#include "cli/cli.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "settings/settings_file.h"
#include "support/language_words.h"
#include "support/process.h"
#include "test_area.h"

namespace dorventa {
namespace {

using testing::CrLf;
using testing::RdcRecord;
using testing::TestArea;

using Outcome = testing::ProgramRun;

// Reads everything from the descriptors until both are closed.
void Drain(int out_fd, int err_fd, Outcome& outcome) {
  // The loop keeps fds and sinks parallel: entry 0 feeds outcome.out and entry 1 feeds
  // outcome.err. Drain takes over both descriptors and closes each one when it reaches its end, so
  // a caller that still needs one must pass a duplicate.
  std::array<pollfd, 2> fds{pollfd{out_fd, POLLIN, 0}, pollfd{err_fd, POLLIN, 0}};
  std::array<std::string*, 2> sinks{&outcome.out, &outcome.err};
  int open = 2;
  while (open > 0) {
    // The limit of 30 seconds counts silence, not the whole run, because each round starts it
    // anew. A timeout or a failed poll ends the loop with the output collected so far.
    if (::poll(fds.data(), fds.size(), 30000) <= 0) break;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // A hang-up is reported in revents without being asked for, so the end of a stream gets past
      // this test even when no data is waiting.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      // A pipe ends with 0, but a Linux terminal master fails with EIO once the other side is
      // closed. Both therefore count as the end of the stream.
      if (n <= 0) {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so the finished entry can stay in the array without
        // shifting the other one away from its sink.
        fds[i].fd = -1;
        --open;
      } else {
        // The explicit length keeps zero bytes in the output, which appending a C string would cut
        // off.
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
}

// The returned pointers point into the strings of args. The vector must therefore outlive the
// result and must not be changed while the result is in use.
std::vector<char*> Argv(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // execv finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  return argv;
}

// Environment variables for one run: a value, or nullopt to remove the variable.
using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Runs dorventa-cli with the arguments; standard input is empty and no terminal.
Outcome RunCli(std::vector<std::string> args, const Environment& environment = {}) {
  args.insert(args.begin(), DORVENTA_CLI);
  // With no variables given, the program is started directly and env(1) is not involved.
  if (!environment.empty()) {
    // env(1) sets and removes the variables for the one run.
    std::vector<std::string> with{"/usr/bin/env"};
    for (const auto& [name, value] : environment) {
      if (value) {
        with.push_back(name + "=" + *value);
      } else {
        // env stops reading options at the first NAME=value, so every "-u NAME" goes right behind
        // the path, ahead of the assignments. LC_ALL removed and LANG set to C becomes:
        // /usr/bin/env -u LC_ALL LANG=C, followed by the program and its arguments. Behind an
        // assignment, "-u" would be taken for the command to run.
        with.insert(with.begin() + 1, {"-u", name});
      }
    }
    args.insert(args.begin(), with.begin(), with.end());
  }
  testing::ProgramRun run = testing::RunProgram(args);
  return {run.status, run.out, run.err};
}

// Runs dorventa-cli with a terminal as standard input and types `answer` at the
// prompt. Standard error arrives through the terminal too.
Outcome RunOnTerminal(std::vector<std::string> args, const std::string& answer) {
  args.insert(args.begin(), DORVENTA_CLI);
  int out[2];
  if (::pipe(out) != 0) return {};
  int master = -1;
  // forkpty gives the child the new terminal as standard input, output and error. The child then
  // puts the pipe over descriptor 1 only, which is how standard output stays apart from what the
  // terminal shows.
  pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    // If execv returns, it has failed, and the child leaves by _exit with 127. Otherwise it would
    // run on as a second copy of the test program.
    std::vector<char*> argv = Argv(args);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // Wait for the question before answering it.
  Outcome outcome;
  // What is read while waiting for the question belongs to standard error and is put in front of
  // the rest at the end.
  std::string seen;
  // The search runs over all the text so far, since one read may deliver only part of the
  // question. The loop also ends after 30 silent seconds or when the terminal closes. The marker
  // is that of the German question, so the program has to run in German here.
  while (seen.find("[j/N]") == std::string::npos) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 30000) <= 0) break;
    char buffer[256];
    ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  // The terminal hands input over by lines, so the newline submits the answer. An empty answer is
  // the Enter key alone.
  std::string line = answer + "\n";
  if (::write(master, line.data(), line.size()) < 0) return {};
  // Drain closes what it is given, so it gets a duplicate and master stays valid for the close
  // below. The pipe can only reach its end because the parent has already closed its own copy of
  // the writing side.
  Drain(out[0], ::dup(master), outcome);
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // -1 can't be an exit code, so a child killed by a signal is told apart from every normal
  // ending.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The terminal may echo the typed answer and turns "\n" into "\r\n", so callers should search
  // this text for a phrase and not compare it whole.
  outcome.err = seen + outcome.err;
  return outcome;
}

// Fixture with two areas. The first holds three files: FILE.ZIP and OTHER.ZIP have a description
// and a counter, README has neither. The second starts empty and without any list, so a test can
// see whether a command creates the lists there.
class CliTest : public ::testing::Test {
 protected:
  CliTest() : up(area.Dir("up")), down(area.Dir("down")) {
    area.WriteFiles(up, {"FILE.ZIP", "OTHER.ZIP", "README"});
    // "Große Datei für Sie" and "übrig" in code page 850.
    area.WriteFilesBbs(up, CrLf({"FILE.ZIP     Gro\xE1"
                                 "e Datei f\x81r Sie",
                                 "   +mehr",
                                 "OTHER.ZIP    \x81"
                                 "brig"}));
    // One counter is negative, so a reader that took the field as unsigned would be noticed.
    area.WriteFilesRdc(up, {RdcRecord("FILE.ZIP", 42), RdcRecord("OTHER.ZIP", -5)});
  }

  // Puts the test's own settings file in front of the arguments. Tests that place --settings
  // themselves, or want none, call RunCli directly.
  Outcome Cli(std::vector<std::string> args, const Environment& environment = {}) {
    args.insert(args.begin(), {"--settings", area.settings_path()});
    return RunCli(std::move(args), environment);
  }

  // area must stay declared before up and down: members are initialised in the order of
  // declaration, and both paths come from area.Dir().
  TestArea area;
  std::string up;
  std::string down;
};

// The expected text shows two conversions: the bytes E1 and 81 of code page 850 come out as ß and
// ü in UTF-8, and the second line loses its leading spaces and the plus sign that mark it as a
// continuation.
TEST_F(CliTest, ShowPrintsDescriptionInUtf8AndCounter) {
  Outcome o = Cli({"show", up, "FILE.ZIP"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Große Datei für Sie\nmehr\nReqDLCnt: 42\n");
  o = Cli({"show", up, "OTHER.ZIP"});
  EXPECT_EQ(o.out, "übrig\nReqDLCnt: -5\n");
}

// A missing counter is shown in two ways. "n/f" means that the directory has lists but no record
// for this file, "n/a" that the directory has no list at all. Neither is a failure, so the status
// stays 0.
TEST_F(CliTest, ShowOfAFileWithoutEntriesSucceeds) {
  Outcome o = Cli({"show", up, "README"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "Dateibeschreibung nicht in FILES.BBS vorhanden !\nReqDLCnt: n/f\n");
  // The file has to exist, because a NAME that is no file of the directory is a usage error and
  // would hide the case tested here.
  area.WriteFiles(down, {"X"});
  o = Cli({"show", down, "X"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "Keine FILES.BBS im aktuellem Verzeichnis vorhanden !\nReqDLCnt: n/a\n");
}

// The target area has no lists yet, so the move has to create both there. The comparison is by
// bytes: the description must arrive in code page 850, with its continuation line and its line
// ends.
TEST_F(CliTest, MoveCarriesEverythingAlong) {
  Outcome o = Cli({"move", "FILE.ZIP", up, down});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Datei erfolgreich verschoben !\n");
  EXPECT_FALSE(area.Exists(up, "FILE.ZIP"));
  EXPECT_TRUE(area.Exists(down, "FILE.ZIP"));
  // The literal is split behind \xE1 because a hex escape takes in every hex digit that follows
  // it, and the "e" of "e Datei" is one. The same goes for \x81 before "brig".
  EXPECT_EQ(area.Read(down, "FILES.BBS"), CrLf({"FILE.ZIP     Gro\xE1"
                                                "e Datei f\x81r Sie",
                                                "   +mehr"}));
  // Both lines of the moved entry are gone from the source, the continuation included, and the
  // neighbouring entry is untouched.
  EXPECT_EQ(area.Read(up, "FILES.BBS"), CrLf({"OTHER.ZIP    \x81"
                                              "brig"}));
  EXPECT_EQ(area.Read(down, "FILES.RDC"), RdcRecord("FILE.ZIP", 42));
  EXPECT_EQ(area.Read(up, "FILES.RDC"), RdcRecord("OTHER.ZIP", -5));
}

TEST_F(CliTest, CopyTwiceReportsTheExistingFile) {
  Outcome o = Cli({"copy", "OTHER.ZIP", up, down});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Datei erfolgreich kopiert !\n");
  EXPECT_TRUE(area.Exists(up, "OTHER.ZIP"));
  o = Cli({"copy", "OTHER.ZIP", up, down});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err,
            "dorventa-cli: " + down + "/OTHER.ZIP: Datei existiert im Zielverzeichnis bereits !\n");
  // Exactly one record with the old counter remains, so the refused second copy neither added a
  // record nor changed the first.
  EXPECT_EQ(area.Read(down, "FILES.RDC"), RdcRecord("OTHER.ZIP", -5));
}

TEST_F(CliTest, CopyOntoAReadOnlyFileReportsTheTarget) {
  // Only the write protection sets this case apart from an ordinary existing target, and it leads
  // to a different message: CFD-2 with the system's error in place of the plain "existiert
  // bereits".
  testing::MakeReadOnly(area.Write(down, "FILE.ZIP", "old"));
  Outcome o = Cli({"copy", "FILE.ZIP", up, down});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  // The line names only the place; the system's cause follows it.
  EXPECT_EQ(o.err, "dorventa-cli: " + down +
                       "/FILE.ZIP: Problem bei Dateizugriff an Stelle CFD-2 ! (" +
                       platform::ErrorText(EEXIST) + ")\n");
  // The protected file keeps its old content, so it was not truncated before the refusal either.
  EXPECT_EQ(area.Read(down, "FILE.ZIP"), "old");
}

TEST_F(CliTest, DeleteWithYes) {
  Outcome o = Cli({"delete", up, "FILE.ZIP", "--yes"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Datei gelöscht und aus FILES.BBS/FILES.RDC ausgetragen\n");
  EXPECT_FALSE(area.Exists(up, "FILE.ZIP"));
  EXPECT_EQ(area.Read(up, "FILES.BBS"), CrLf({"OTHER.ZIP    \x81"
                                              "brig"}));
}

// Standard input is no terminal here, so there is nobody to ask, and without --yes the command has
// to refuse.
TEST_F(CliTest, DeleteWithoutTerminalOrYesDeletesNothing) {
  Outcome o = Cli({"delete", up, "FILE.ZIP"});
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(area.Exists(up, "FILE.ZIP"));
  EXPECT_EQ(o.out, "");
  // The two phrases are searched for separately, which leaves the words and any line break between
  // them free to change.
  EXPECT_NE(o.err.find("nicht gel\u00f6scht"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("best\u00e4tigt --yes das L\u00f6schen"), std::string::npos) << o.err;
}

TEST_F(CliTest, DeleteAsksOnTheTerminalNamingFileAndDirectory) {
  std::vector<std::string> args{"--settings", area.settings_path(), "delete", up, "FILE.ZIP"};
  // Only a whole word counts as consent. "jj" and "yess" begin like one and must still be refused,
  // and the empty answer takes the default, the capital N of [j/N].
  for (const char* no : {"n", "", "nein", "jj", "yess"}) {
    Outcome o = RunOnTerminal(args, no);
    EXPECT_EQ(o.status, 1) << no;
    EXPECT_NE(o.err.find("Datei FILE.ZIP in " + up + " löschen? [j/N] "), std::string::npos)
        << o.err;
    // The file survives each refusal, which also lets the next answer be tried on the same file.
    EXPECT_TRUE(area.Exists(up, "FILE.ZIP")) << no;
  }
  // The accepted words are j, ja, y and yes in any mix of case. Each one really deletes a file, so
  // the loop needs as many names as answers, and the two lists must stay equally long.
  std::vector<std::string> yeses{"j", "JA", "y", "Yes", "jA"};
  area.WriteFiles(up, {"A", "B", "C", "D"});
  std::vector<std::string> names{"FILE.ZIP", "A", "B", "C", "D"};
  for (std::size_t i = 0; i < yeses.size(); ++i) {
    // args[4] is the file name, behind --settings, its path, delete and the directory. With i = 1
    // the answer "JA" deletes the file "A".
    args[4] = names[i];
    Outcome o = RunOnTerminal(args, yeses[i]);
    EXPECT_EQ(o.status, 0) << yeses[i] << ": " << o.err;
    EXPECT_FALSE(area.Exists(up, names[i])) << yeses[i];
  }
}

// FILESNEW.BBS stands in the way of rewriting FILES.BBS. The delete has to stop at it before the
// file itself is touched.
TEST_F(CliTest, DeleteWithStaleTemporaryListShowsTheErrorBoxText) {
  area.Write(up, "FILESNEW.BBS", "left over");
  Outcome o = Cli({"delete", up, "FILE.ZIP", "--yes"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("Fehler aufgetreten, FILES.BBS nicht verändert !"), std::string::npos)
      << o.err;
  // Nothing was deleted: the file keeps its entry and record.
  EXPECT_TRUE(area.Exists(up, "FILE.ZIP"));
  // The leftover may hold somebody's data, so it is neither overwritten nor removed.
  EXPECT_EQ(area.Read(up, "FILESNEW.BBS"), "left over");
}

TEST_F(CliTest, ReadOnlyFileIsNotDeletedAndTheReasonNamed) {
  testing::MakeReadOnly(up + "/FILE.ZIP");
  // The list is read before the command, so that the comparison at the end proves that the entry
  // stayed, byte for byte.
  const auto bbs = area.Read(up, "FILES.BBS");
  Outcome o = Cli({"delete", up, "FILE.ZIP", "--yes"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err,
            "dorventa-cli: " + up + "/FILE.ZIP: Datei ist schreibgeschützt, nichts verändert !\n");
  EXPECT_TRUE(area.Exists(up, "FILE.ZIP"));
  EXPECT_EQ(area.Read(up, "FILES.BBS"), bbs);
}

// What the command line says of its own (usage, refusals, questions, the
// settings) is said in the user's language: in German no English word, in
// English no German one (support/language_words.h), on either stream.
TEST_F(CliTest, EveryLineFollowsTheLocale) {
  ::mkdir((area.root() + "/board").c_str(), 0755);
  // All rows share one area and run in this order, first in German and then in English. A new row
  // that really changes files therefore also changes what the later rows find.
  const std::vector<std::vector<std::string>> commands = {
      {"show", up, "MISSING.ZIP"},
      {"show", up, "FILES.BBS"},
      {"copy", "FILE.ZIP", up, up},
      {"copy", "FILES.BBS", up, down},
      {"move", "FILE.ZIP", "OTHER.ZIP", up + "/nowhere", down},
      {"--bogus", "show"},
      {"frobnicate"},
      {},
      {"delete", up, "FILE.ZIP"},
      {"delete", up, "FILE.ZIP", "OTHER.ZIP"},
      {"delete", up, "FILE.ZIP", "FILE.ZIP", "--yes"},
      {"describe", up, "README"},
      {"rename", up, "FILE.ZIP"},
      {"config", "set", "--spaces", "x1"},
      {"config", "set", "--longdesc", "ab"},
      {"config", "set", "--dir1", area.root() + "/nowhere"},
      {"config", "get"},
      {"config"},
      {"--wait", "forever", "config"},
      {"check", "--repair", up},
      {"check", "--frobnicate", up},
      {"check"},
      {"--help"},
  };
  for (const bool english : {false, true}) {
    // LC_ALL outranks LC_MESSAGES and LANG, so the locale of whoever runs the tests has no
    // influence.
    const Environment env = {{"LC_ALL", english ? "en_US.UTF-8" : "de_DE.UTF-8"}};
    for (const std::vector<std::string>& args : commands) {
      const Outcome o = Cli(args, env);
      // The empty command has neither a first nor a last word, hence the checks on the size before
      // either is read.
      SCOPED_TRACE((english ? "en: " : "de: ") + (args.empty() ? std::string() : args[0]) + " " +
                   (args.size() > 1 ? args.back() : std::string()));
      // A command that said nothing would pass the word check below without a single line having
      // been looked at.
      EXPECT_FALSE(o.out.empty() && o.err.empty());
      for (const std::string& said : {o.out, o.err}) {
        std::istringstream lines(said);
        std::string line;
        while (std::getline(lines, line)) {
          // The usage's synopsis and the commands it names are the program's words.
          if (line.starts_with("  dorventa-cli") || line.starts_with("               [")) continue;
          // Only the command's name is cut from the start of the line. The explanation behind it
          // is still checked for foreign words.
          for (const char* command :
               {"show ", "copy ", "move ", "delete ", "rename ", "describe "}) {
            if (line.starts_with(command)) line.erase(0, std::string_view(command).size());
          }
          // A quoted call is cut together with the rest of its line: "Hilfe: 'dorventa-cli
          // --help'." leaves "Hilfe: '" to be checked. The prefix of a refusal, "dorventa-cli: ",
          // has a colon where this search wants a space, so the text of refusals is kept and
          // checked.
          if (const std::size_t at = line.find("dorventa-cli "); at != std::string::npos)
            line.erase(at);
          // Both helpers return the foreign word they found, or an empty string, so a failed check
          // names the word next to its line.
          if (english) {
            EXPECT_EQ(testing::GermanWordIn(line), "") << line;
          } else {
            EXPECT_EQ(testing::EnglishWordIn(line), "") << line;
          }
        }
      }
    }
  }
  // The same refusal in both languages, word for word.
  Outcome o = Cli({"copy", "FILE.ZIP", up, up}, {{"LC_ALL", "de_DE.UTF-8"}});
  EXPECT_EQ(o.err, "dorventa-cli: FROM und TO sind derselbe Bereich: " + up + " und " + up +
                       "\nHilfe: 'dorventa-cli --help'.\n");
  o = Cli({"copy", "FILE.ZIP", up, up}, {{"LC_ALL", "en_US.UTF-8"}});
  EXPECT_EQ(o.err, "dorventa-cli: FROM and TO are the same area: " + up + " and " + up +
                       "\nTry 'dorventa-cli --help'.\n");
  o = Cli({"config"}, {{"LC_ALL", "en_US.UTF-8"}});
  // The newline in front makes sure that the label begins a line and is not found in the middle of
  // another.
  EXPECT_NE(o.out.find("\nLeading spaces: "), std::string::npos) << o.out;
  o = Cli({"config"}, {{"LC_ALL", "de_DE.UTF-8"}});
  EXPECT_NE(o.out.find("\nSpaces vorweg: "), std::string::npos) << o.out;
}

TEST_F(CliTest, UsageErrors) {
  // The rows cover wrong names, missing operands, an unknown command and an unknown option. They
  // all end with status 2.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"show", up, "MISSING.ZIP"},
                                               {"show", up + "/nodir", "FILE.ZIP"},
                                               {"copy", "FILE.ZIP", up},
                                               {"frobnicate"},
                                               {"delete", up},
                                               {"config", "get"},
                                               {"config", "set", "--colour", "red"}}) {
    Outcome o = Cli(args);
    EXPECT_EQ(o.status, 2) << args[0];
    EXPECT_NE(o.err.find("Hilfe: 'dorventa-cli --help'."), std::string::npos) << o.err;
    // "Aufruf:" is the first line of the full help. A usage error gives only the hint to it, so
    // that the reason isn't buried under the whole text.
    EXPECT_EQ(o.err.find("Aufruf:\n"), std::string::npos) << o.err;
  }
  // RunCli is used because Cli would add --settings, and the command line would no longer be
  // empty.
  EXPECT_EQ(RunCli({}).status, 2);
}

// A NAME that is not a file of DIR: one line naming it, nothing done.
TEST_F(CliTest, NameThatIsNoFileOfTheDirectoryIsAUsageError) {
  ::mkdir((up + "/SUB").c_str(), 0777);
  // This file makes "../down/ELSEWHERE.ZIP" lead from the first area to something that exists. The
  // move must be refused because the name leaves the directory, not because nothing is there.
  area.WriteFiles(down, {"ELSEWHERE.ZIP"});
  const auto before = area.Read(up, "FILES.BBS");
  for (const std::vector<std::string>& args : {
           std::vector<std::string>{"show", up, "MISSING.ZIP"},
           {"show", up, "SUB"},
           {"show", up, ""},
           {"show", up, "."},
           {"move", "../down/ELSEWHERE.ZIP", up, down},
           {"copy", "SUB", up, down},
           {"delete", up, "MISSING.ZIP", "--yes"},
       }) {
    Outcome o = Cli(args);
    EXPECT_EQ(o.status, 2) << args[0] << " " << args[2];
    EXPECT_EQ(o.out, "");
    // move and copy take the name first and then the directories, show and delete the directory
    // first. The offending name is therefore args[1] for the former and args[2] for the latter.
    EXPECT_EQ(o.err, "dorventa-cli: keine Datei in " +
                         (args[0] == "move" || args[0] == "copy" ? up + ": " + args[1]
                                                                 : up + ": " + args[2]) +
                         "\nHilfe: 'dorventa-cli --help'.\n");
  }
  EXPECT_EQ(area.Read(up, "FILES.BBS"), before);
  EXPECT_TRUE(area.Exists(down, "ELSEWHERE.ZIP"));
}

// A refusal names its path and its reason on standard error, in one line;
// standard output keeps what a command that went says.
TEST_F(CliTest, ReportedFailuresNameThePathAndCause) {
  Outcome o = Cli({"copy", "OTHER.ZIP", up, down});
  // The second copy needs the target made by the first, so the test stops here if that one failed.
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  o = Cli({"copy", "OTHER.ZIP", up, down});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err,
            "dorventa-cli: " + down + "/OTHER.ZIP: Datei existiert im Zielverzeichnis bereits !\n");

  // The leftover now lies in the source area, whose list a move has to change. The refusal must
  // leave the file where it was and nothing in the target.
  area.Write(up, "FILESNEW.BBS", "left over");
  o = Cli({"move", "FILE.ZIP", up, down});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err,
            "dorventa-cli: " + up +
                "/FILESNEW.BBS: FILESNEW.BBS liegt noch im Verzeichnis, nichts verändert !\n");
  EXPECT_TRUE(area.Exists(up, "FILE.ZIP"));
  EXPECT_FALSE(area.Exists(down, "FILE.ZIP"));
}

// The language of the messages follows the locale as setlocale() resolves it;
// the files written are the same bytes in every language.
TEST_F(CliTest, MessagesFollowTheLocaleAndFilesStayTheSame) {
  // nullopt makes RunCli remove the variable, so a locale set in the environment of the test run
  // can't leak into a case.
  const std::optional<std::string> unset;
  struct Case {
    std::optional<std::string> lc_all, lc_messages, lang;
    bool english;
  };
  // LC_ALL comes before LC_MESSAGES, and that before LANG. With LC_ALL=C the fifth row stays
  // German although both other variables ask for English. "C" and no locale at all give German,
  // the program's default.
  const std::vector<Case> cases = {
      {unset, unset, "de_DE.UTF-8", false},
      {unset, unset, "en_US.UTF-8", true},
      {unset, unset, "C", false},
      {unset, unset, unset, false},
      {"C", "en_GB.UTF-8", "en_US.UTF-8", false},
      {unset, "en_GB.UTF-8", "de_DE.UTF-8", true},
      {"en_US.UTF-8", "de_DE.UTF-8", "C", true},
      {"", "", "en_US.UTF-8", true},
  };
  // The files written in the first case are the measure for all later cases.
  std::optional<std::string> first_bbs, first_rdc, first_source_bbs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lc_all.value_or("-") + " " + c.lc_messages.value_or("-") + " " +
                 c.lang.value_or("-"));
    // Each case copies and moves files, so it needs an area of its own to start from the same
    // state.
    TestArea fresh;
    const std::string from = fresh.Dir("from");
    const std::string to = fresh.Dir("to");
    fresh.WriteFiles(from, {"FILE.ZIP", "BARE.ZIP"});
    // The continuation line quotes a message that exists in both languages. If translation were
    // applied to finished output or to the lists, it would show up in this line.
    fresh.WriteFilesBbs(from, CrLf({"FILE.ZIP     Gro\xE1"
                                    "e Datei",
                                    "   +Datei erfolgreich kopiert ! (v2)"}));
    fresh.WriteFilesRdc(from, {RdcRecord("FILE.ZIP", 7)});
    const Environment env = {
        {"LC_ALL", c.lc_all}, {"LC_MESSAGES", c.lc_messages}, {"LANG", c.lang}};
    // The lambda holds fresh and env by reference, so each call uses the area and the variables of
    // the current case.
    auto run = [&](std::vector<std::string> args) {
      args.insert(args.begin(), {"--settings", fresh.settings_path()});
      return RunCli(std::move(args), env);
    };

    Outcome o = RunCli({"--version"}, env);
    EXPECT_EQ(o.out, "Dorventa v1.3 (7.11.96)\n");
    // A description line that quotes a message is printed as it is.
    o = run({"show", from, "FILE.ZIP"});
    EXPECT_EQ(o.out, "Große Datei\nDatei erfolgreich kopiert ! (v2)\nReqDLCnt: 7\n");
    o = run({"show", from, "BARE.ZIP"});
    EXPECT_EQ(o.out, c.english
                         ? "File description not found in FILES.BBS !\nReqDLCnt: n/f\n"
                         : "Dateibeschreibung nicht in FILES.BBS vorhanden !\nReqDLCnt: n/f\n");
    o = run({"copy", "FILE.ZIP", from, to});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.english ? "File copied successfully !\n" : "Datei erfolgreich kopiert !\n");
    o = run({"copy", "FILE.ZIP", from, to});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "dorventa-cli: " + to + "/FILE.ZIP: " +
                         (c.english ? "File already exists in the target directory !\n"
                                    : "Datei existiert im Zielverzeichnis bereits !\n"));
    // The move goes to a third area so that the existing copy doesn't block it. It also makes the
    // source's list part of the comparison, since the entry is taken out of it.
    o = run({"move", "FILE.ZIP", from, fresh.Dir("third")});
    EXPECT_EQ(o.status, 0) << o.err;

    const std::optional<std::string> bbs = fresh.Read(to, "FILES.BBS");
    const std::optional<std::string> rdc = fresh.Read(to, "FILES.RDC");
    const std::optional<std::string> source_bbs = fresh.Read(from, "FILES.BBS");
    // Two missing files would compare equal below, so all three have to exist first. This includes
    // the source's FILES.BBS, whose only entry has just been moved away.
    ASSERT_TRUE(bbs && rdc && source_bbs);
    if (!first_bbs) {
      first_bbs = bbs;
      first_rdc = rdc;
      first_source_bbs = source_bbs;
    }
    EXPECT_EQ(bbs, first_bbs);
    EXPECT_EQ(rdc, first_rdc);
    EXPECT_EQ(source_bbs, first_source_bbs);
  }
  // The cases were only compared with each other so far. This ties them to the known bytes, so
  // that they can't all agree on the same wrong content.
  EXPECT_EQ(first_bbs, CrLf({"FILE.ZIP     Gro\xE1"
                             "e Datei",
                             "   +Datei erfolgreich kopiert ! (v2)"}));
}

// Plain TEST without the fixture: both options have to work with no settings file named and no
// area prepared.
TEST(CliProgramTest, HelpAndVersion) {
  Outcome o = RunCli({"--version"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "Dorventa v1.3 (7.11.96)\n");
  o = RunCli({"--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("dorventa-cli [--settings FILE] show DIR NAME"), std::string::npos);
}

// The program's options stand before or after the command, also between its
// operands; a command's own option keeps its value, and after "--" a word is
// a name.
TEST_F(CliTest, OptionsBeforeOrAfterTheCommand) {
  const std::string settings = area.settings_path();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // the beginning of standard output
  };
  // --help and --version win over a command that stands beside them, with status 0. The rows with
  // --quiet and --settings run the command as if the options had stood in front. As each row puts
  // --settings in its own place, they go through RunCli.
  const std::vector<Case> cases{
      {{"--settings", settings, "--help"}, 0, "Aufruf:\n"},
      {{"--help", "--settings", settings}, 0, "Aufruf:\n"},
      {{"show", up, "FILE.ZIP", "-h"}, 0, "Aufruf:\n"},
      {{"config", "--version"}, 0, "Dorventa v1.3 (7.11.96)\n"},
      {{"show", up, "FILE.ZIP", "--settings", settings},
       0,
       "Gro\xC3\x9F"
       "e Datei"},
      {{"show", "--settings=" + settings, up, "--quiet", "FILE.ZIP"},
       0,
       "Gro\xC3\x9F"
       "e"},
      {{"--quiet", "config", "--settings", settings}, 0, "LongDesc-Char: +\n"},
      // The value of --dir1 is no option of the program.
      {{"config", "set", "--dir1", "--quiet", "--settings", settings}, 1, ""},
  };
  for (const Case& c : cases) {
    Outcome o = RunCli(c.args);
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    EXPECT_EQ(o.status, c.status) << line << o.err;
    // Only the beginning is compared, over the length of the expected text. An empty expectation
    // accepts any output, so the last row rests on its status alone.
    EXPECT_EQ(o.out.substr(0, c.out.size()), c.out) << line;
    // An option or its value that was taken for the command would be reported with these words.
    EXPECT_EQ(o.err.find("unbekannter Befehl"), std::string::npos) << line << o.err;
  }
  // config set --dir1 took "--quiet" as its path, which the rules refuse.
  EXPECT_EQ(Cli({"config"}).out,
            "LongDesc-Char: +\nSpaces vorweg: 3\nStartverzeichnis 1: /\nStartverzeichnis 2: /\n");

  // Behind "--" a word is a name: a file called --quiet is copied with it.
  area.WriteFiles(up, {"--quiet"});
  // --settings stands before "--" and is still read as an option. The --quiet behind it is the
  // name of the file to copy.
  Outcome o = RunCli({"copy", "--settings", settings, "--", "--quiet", up, down});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(area.Exists(down, "--quiet"));
  EXPECT_FALSE(area.Exists(down, "FILE.ZIP"));
}

// --as-root-in-shared-areas changes nothing of what a command does where no
// other user owns the area, and says once, for whoever runs it, why it is unsafe.
TEST_F(CliTest, AsRootInSharedAreasWarnsOnce) {
  Outcome o = Cli({"config", "--as-root-in-shared-areas"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "LongDesc-Char: +\nSpaces vorweg: 3\nStartverzeichnis 1: /\nStartverzeichnis 2: /\n");
  const std::string warning = "dorventa-cli: Warnung: --as-root-in-shared-areas:";
  ASSERT_NE(o.err.find(warning), std::string::npos) << o.err;
  // The second search starts one character behind the first hit, so finding nothing proves that
  // the warning appeared exactly once.
  EXPECT_EQ(o.err.find(warning, o.err.find(warning) + 1), std::string::npos) << o.err;
  o = Cli({"--as-root-in-shared-areas", "copy", "FILE.ZIP", up, down});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(area.Exists(down, "FILE.ZIP"));
}

// Run as root in an area another user owns, a command works as that owner:
// what it creates there is the owner's, and what the owner may not change it
// does not change either. Giving an area away takes root.
TEST_F(CliTest, AsRootInAnotherUsersAreaActsAsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving an area to another user takes root";
  // This only has to differ from root's 0. chown takes the number whether or not an account has
  // it.
  constexpr uid_t kOwner = 65534;
  // A failed ASSERT inside the lambda leaves only the lambda. The failure is recorded, but the
  // test goes on with the next step.
  auto give = [](const std::string& path, uid_t uid, mode_t mode) {
    ASSERT_EQ(::chown(path.c_str(), uid, uid), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  };
  give(area.root(), 0, 0755);  // the owner must reach the area
  give(up, kOwner, 0755);
  give(up + "/FILE.ZIP", kOwner, 0644);
  // A list only root may change: the owner could not, so the command does not.
  give(up + "/FILES.BBS", 0, 0600);
  const auto bbs = area.Read(up, "FILES.BBS");
  // Into the trash only where the owner has one: root makes none for them.
  Outcome o = Cli({"delete", up, "FILE.ZIP", "--yes"});
  EXPECT_EQ(o.status, 1) << o.out;
  EXPECT_EQ(o.err, "dorventa-cli: " + up +
                       ": kein Papierkorb auf diesem Datentr\xC3\xA4ger, nichts gel\xC3\xB6scht"
                       " (--permanently l\xC3\xB6scht endg\xC3\xBCltig)\n");
  EXPECT_TRUE(area.Exists(up, "FILE.ZIP"));
  // With --permanently the missing trash no longer matters, so the command gets as far as the
  // list, which the owner can't change. The refusal must now come from the system, and both the
  // file and its entry must stay.
  o = Cli({"delete", up, "FILE.ZIP", "--yes", "--permanently"});
  EXPECT_NE(o.status, 0) << o.out;
  EXPECT_NE(o.err.find("Permission denied"), std::string::npos) << o.err;
  EXPECT_TRUE(area.Exists(up, "FILE.ZIP"));
  EXPECT_EQ(area.Read(up, "FILES.BBS"), bbs);

  // Lists of the owner's: a file copied in is the owner's as well.
  give(up + "/FILES.BBS", kOwner, 0644);
  give(up + "/FILES.RDC", kOwner, 0644);
  // The second area still belongs to root, so this copy reads as one user and writes as another.
  area.WriteFiles(down, {"NEW.ZIP"});
  o = Cli({"copy", "NEW.ZIP", down, up});
  EXPECT_EQ(o.status, 0) << o.err;
  struct stat st {};
  // st is only filled when stat succeeds, so the test stops here before it would read an owner
  // that was never set.
  ASSERT_EQ(::stat((up + "/NEW.ZIP").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kOwner);
  // Between areas of two owners a move copies and removes, each side as its owner.
  area.WriteFiles(down, {"MOVED.ZIP"});
  o = Cli({"move", "MOVED.ZIP", down, up});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_FALSE(area.Exists(down, "MOVED.ZIP"));
  ASSERT_EQ(::stat((up + "/MOVED.ZIP").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kOwner);
  // One command of several files learns each area's owner once, and still
  // works in each as its owner.
  area.WriteFiles(down, {"ONE.ZIP", "TWO.ZIP"});
  o = Cli({"move", "ONE.ZIP", "TWO.ZIP", down, up});
  EXPECT_EQ(o.status, 0) << o.err;
  for (const char* name : {"ONE.ZIP", "TWO.ZIP"}) {
    EXPECT_FALSE(area.Exists(down, name));
    ASSERT_EQ(::stat((up + "/" + name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_uid, kOwner) << name;
  }

  // The old way, with its warning: root changes what the owner could not.
  give(up + "/FILES.BBS", 0, 0600);
  // This is the same delete that was refused above, on a list that again belongs to root with mode
  // 0600. Only the added option makes it go through.
  o = Cli({"delete", up, "FILE.ZIP", "--yes", "--permanently", "--as-root-in-shared-areas"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("Warnung: --as-root-in-shared-areas"), std::string::npos) << o.err;
  EXPECT_FALSE(area.Exists(up, "FILE.ZIP"));
}

TEST_F(CliTest, WithoutValidSettingsSaysHowToCreateThem) {
  ::unlink(area.settings_path().c_str());
  // The path to the settings is still passed, but the file is gone. The message has to point to
  // "config set", the command that creates it.
  Outcome o = Cli({"show", up, "FILE.ZIP"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("config set"), std::string::npos) << o.err;
  // config must fail as well, and not print default values as if they had been stored.
  EXPECT_EQ(Cli({"config"}).status, 1);
}

TEST_F(CliTest, ConfigPrintsFourLines) {
  Outcome o = Cli({"config"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out,
            "LongDesc-Char: +\nSpaces vorweg: 3\nStartverzeichnis 1: /\nStartverzeichnis 2: /\n");
  // The edge values of both fields: no character at all, and the smallest number that 16 signed
  // bits can hold.
  area.WriteSettings(settings::kNoLongDescChar, -32768);
  // The first line has 16 characters and the second 22, each with its newline. 40 characters thus
  // end two letters into the third line and leave the directories out.
  EXPECT_EQ(Cli({"config"}).out.substr(0, 40), "LongDesc-Char: \nSpaces vorweg: -32768\nSt");
}

TEST_F(CliTest, ConfigSetStoresValidEntries) {
  ::unlink(area.settings_path().c_str());
  // The settings file does not exist, so this set has to create it and names all four entries.
  // "$A" is hexadecimal and stands for 10, as both the stored bytes and the printed line show.
  Outcome o =
      Cli({"config", "set", "--longdesc", "ä", "--spaces", "$A", "--dir1", up, "--dir2", "/"});
  EXPECT_EQ(o.status, 0) << o.err;
  auto bytes = testing::ReadBytes(area.settings_path());
  ASSERT_TRUE(bytes);
  // The size is settled first because substr throws when its start lies behind the end.
  ASSERT_EQ(bytes->size(), settings::kRecordSize);
  // The record begins with the byte 2, then ä as 84 in code page 850, then 10 as two bytes with
  // the low one first. The length 6 is given because the zero byte would otherwise end the
  // literal. The first directory's characters start at offset 7 in a field of 255 bytes: a path of
  // 20 bytes leaves 235 zero bytes from offset 27.
  EXPECT_EQ(bytes->substr(0, 6), std::string("\x02\x84\x0A\x00//", 6));
  EXPECT_EQ(o.out, "LongDesc-Char: ä\nSpaces vorweg: 10\nStartverzeichnis 1: " + up +
                       "\nStartverzeichnis 2: /\n");
  // Filler bytes are zero.
  EXPECT_EQ(bytes->substr(7 + up.size(), 255 - up.size()), std::string(255 - up.size(), '\0'));
  // A later set changes only what it names.
  o = Cli({"config", "set", "--longdesc", ""});
  EXPECT_EQ(o.status, 0) << o.err;
  // The 34 characters are exactly the first two lines, 16 and 18 with their newlines. The
  // character is now empty while the spaces keep the 10 from before.
  EXPECT_EQ(o.out.substr(0, 34), "LongDesc-Char: \nSpaces vorweg: 10\n");
}

TEST_F(CliTest, ConfigSetRefusesInvalidEntriesAndStoresNothing) {
  const auto before = testing::ReadBytes(area.settings_path());
  // With the slash this makes 256 bytes, one more than the field can hold.
  const std::string long_path = "/" + std::string(255, 'x');
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // Each row breaks one rule and names a piece of the expected refusal. In the first row it is the
  // combination that is refused: an empty character is accepted elsewhere, but not together with 0
  // spaces.
  for (const Case& c : std::vector<Case>{
           {{"--longdesc", "", "--spaces", "0"}, "Regel 1"},
           {{"--dir1", ""}, "Regel 2"},
           {{"--spaces", "x"}, "Regel 3"},
           {{"--dir1", "srv"}, "Regel 4"},
           {{"--dir2", "C:\\"}, "Regel 5"},
           {{"--longdesc", "ab"}, "ein Zeichen"},
           {{"--longdesc", "€"}, "Codepage 850"},
           {{"--spaces", "100"}, "zwei Zeichen"},
           {{"--dir1", long_path}, "255 Bytes"},
       }) {
    std::vector<std::string> args{"config", "set"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome o = Cli(args);
    EXPECT_EQ(o.status, 1) << c.says;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    // The check runs after every row, so a refused entry that was stored all the same is blamed on
    // the right one.
    EXPECT_EQ(testing::ReadBytes(area.settings_path()), before) << c.says;
  }
}

TEST_F(CliTest, ConfigSetWritesOnlyOverASettingsFile) {
  struct Case {
    // This text serves twice, as the trace of the case and as the name of the file that prepare
    // creates.
    const char* what;
    std::function<void(const std::string& path)> prepare;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"a text file",
       [](const std::string& path) { testing::WriteBytes(path, "some.txt\nnot settings\n"); },
       "ist keine Einstellungsdatei"},
      {"a record and more",
       [](const std::string& path) { testing::WriteBytes(path, "\x02" + std::string(600, '\0')); },
       "ist keine Einstellungsdatei"},
      {"a directory", [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); },
       "ist ein Verzeichnis"},
      {"a read-only record",
       [](const std::string& path) {
         // One byte and 517 zeros make a full record of 518 bytes. The content is acceptable, so
         // the write protection is the only reason left to refuse it.
         testing::WriteBytes(path, "\x02" + std::string(517, '\0'));
         testing::MakeReadOnly(path);
       },
       "ist schreibgesch\u00fctzt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = area.root() + "/" + c.what;
    c.prepare(path);
    const std::optional<std::string> before = testing::ReadBytes(path);
    Outcome o = RunCli(
        {"--settings", path, "config", "set", "--longdesc", "|", "--dir1", "/", "--dir2", "/"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    // Only this refusal goes on to explain what a settings file looks like. The text is wrapped in
    // std::string because comparing two char pointers would compare addresses.
    EXPECT_EQ(o.err, "dorventa-cli: Einstellungen nicht gespeichert: " + path + " " + c.says +
                         (std::string(c.says) == "ist keine Einstellungsdatei"
                              ? " (ein Datensatz von 518 Bytes, der mit dem Byte 2 beginnt)\n"
                              : "\n"));
    EXPECT_EQ(testing::ReadBytes(path), before);
  }
  // A file that is only a settings record cut short is written whole.
  const std::string cut = area.root() + "/cut.ini";
  // Two bytes are far from a record, but the first is the 2 that a record begins with. This is
  // what sets the file apart from the text file above, which must not be overwritten.
  testing::WriteBytes(cut, "\x02|");
  Outcome o = RunCli({"--settings", cut, "config", "set", "--dir1", "/", "--dir2", "/"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(testing::ReadBytes(cut)->size(), settings::kRecordSize);
}

// The commands in this process, on a file layer whose faults the test chooses:
// what a directory that cannot be read, or that goes away, does whoever runs it.
class CliFaultTest : public CliTest {
 protected:
  // Runs the command inside the test process on area.fs. A fault hook could not reach a program
  // started on its own, so these tests can't go through RunCli.
  Outcome Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--settings", area.settings_path()});
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    cli::Terminal terminal{in, out, err, false};
    Outcome o;
    o.status = cli::RunCommandLine(args, terminal, area.fs);
    o.out = out.str();
    o.err = err.str();
    return o;
  }
  // Makes one operation on exactly one path fail with the given errno. The hook returns 0 for
  // everything else, which lets the call go through. It holds copies of its arguments because it
  // is called long after this function has returned, and setting it again replaces the previous
  // fault.
  void FailOn(platform::FsOp op, const std::string& path, int error) {
    area.fs.SetFaultHook([=](platform::FsOp seen, const std::string& p) {
      return seen == op && p == path ? error : 0;
    });
  }
};

// What an uploader wrote (a description, a file name) reaches a terminal with
// its control characters shown as symbols, never as commands to the terminal;
// a pipe or a file gets the bytes as they are.
TEST_F(CliTest, AnUploadersEscapeSequencesReachATerminalAsSymbolsAndAPipeAsTheyAre) {
  area.WriteFilesBbs(up, CrLf({"FILE.ZIP     \x1B]0;owned\x07red \x1B[31mtext\tend"}));
  // The name itself carries an escape sequence, so that a refusal naming the file is tested as
  // well as the description.
  area.Write(up, "BAD\x1B[2J.ZIP", "x");
  struct Case {
    bool terminal;
    std::string description;
    std::string name;
  };
  // On a terminal the escape character and the bell become the symbols U+241B and U+2407, while
  // the tab stays a tab. In a pipe all bytes stay as they were written.
  const Case cases[] = {
      {true, "\u241B]0;owned\u2407red \u241B[31mtext\tend\n", "BAD\u241B[2J.ZIP"},
      {false, "\x1B]0;owned\x07red \x1B[31mtext\tend\n", "BAD\x1B[2J.ZIP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal ? "on a terminal" : "into a pipe");
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    cli::Terminal terminal{in, out, err, false, c.terminal};
    terminal.out_is_terminal = c.terminal;
    ASSERT_EQ(cli::RunCommandLine({"--settings", area.settings_path(), "show", up, "FILE.ZIP"},
                                  terminal, area.fs),
              0)
        << err.str();
    EXPECT_EQ(out.str(), c.description + "ReqDLCnt: 42\n");
    // A refusal names the file on standard error.
    out.str("");
    // Both streams are emptied so that the check below sees only what the second command says.
    err.str("");
    // The target gets a file of the same name, so the copy is refused and has to name it.
    area.Write(down, "BAD\x1B[2J.ZIP", "y");
    EXPECT_NE(cli::RunCommandLine(
                  {"--settings", area.settings_path(), "copy", "BAD\x1B[2J.ZIP", up, down},
                  terminal, area.fs),
              0);
    EXPECT_NE(err.str().find(c.name), std::string::npos) << err.str();
    if (c.terminal) {
      // Besides finding the name in its shown form, this makes sure that no raw control byte got
      // through elsewhere in the message.
      EXPECT_EQ(err.str().find_first_of("\x1B\x07"), std::string::npos) << err.str();
    }
  }
}

TEST_F(CliFaultTest, DirectoryThatCannotBeReadIsAnInputOutputError) {
  FailOn(platform::FsOp::Stat, up, EACCES);
  Outcome o = Run({"show", up, "FILE.ZIP"});
  // 3 stands for a failure of the system, apart from 1 for a refusal and 2 for wrong usage.
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "dorventa-cli: " + up + ": Permission denied (stat)\n");

  // This replaces the first fault, so the directory can be read again and only the file in it
  // fails.
  FailOn(platform::FsOp::Stat, up + "/FILE.ZIP", EACCES);
  o = Run({"move", "FILE.ZIP", up, down});
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.err, "dorventa-cli: " + up + "/FILE.ZIP: Permission denied (stat)\n");
  EXPECT_TRUE(area.Exists(up, "FILE.ZIP"));
  EXPECT_FALSE(area.Exists(down, "FILE.ZIP"));
}

TEST_F(CliFaultTest, FileThatVanishesDuringTheCommandIsAnInputOutputError) {
  const auto bbs = area.Read(up, "FILES.BBS");
  // The file is still there when the command looks for it, and only its removal reports it as
  // gone. That imitates another program deleting it in between.
  FailOn(platform::FsOp::Remove, up + "/FILE.ZIP", ENOENT);
  Outcome o = Run({"delete", up, "FILE.ZIP", "--yes", "--permanently"});
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.err, "dorventa-cli: " + up + "/FILE.ZIP: No such file or directory (remove)\n");
  // The entry came back when the file could not go.
  EXPECT_EQ(area.Read(up, "FILES.BBS"), bbs);
}

// A failure that ends a command reads the same whichever command or path it
// comes from: one file's command, a batch that was taken back, a check.
TEST_F(CliFaultTest, EveryInputOutputErrorIsSaidInOneFormat) {
  const auto bbs = area.Read(up, "FILES.BBS");
  struct Row {
    const char* what;
    platform::FsOp op;
    std::string path;
    std::vector<std::string> args;
    std::string said;
  };
  // The batch fails at its second file, at a point where the first has already had its turn.
  // FILE.ZIP must therefore be back, in the directory and in the list, once the command has ended.
  const Row rows[] = {
      {"one file's delete",
       platform::FsOp::Remove,
       up + "/FILE.ZIP",
       {"delete", up, "FILE.ZIP", "--yes", "--permanently"},
       up + "/FILE.ZIP: Input/output error (remove)"},
      {"a batch's delete",
       platform::FsOp::Rename,
       up + "/OTHER.ZIP",
       {"delete", up, "FILE.ZIP", "OTHER.ZIP", "--yes", "--permanently"},
       up + "/OTHER.ZIP: Input/output error (rename)"},
      {"a check", platform::FsOp::List, up, {"check", up}, up + ": Input/output error (list)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FailOn(row.op, row.path, EIO);
    const Outcome o = Run(row.args);
    // The fault is taken away before the checks and the next row, so it can only have hit the
    // command itself.
    area.fs.SetFaultHook(nullptr);
    EXPECT_EQ(o.status, 3);
    // Other lines may come before the error, so the comparison starts at the last line prefix. If
    // there is none, the whole text is compared and shown in the failure.
    const std::size_t at = o.err.rfind("dorventa-cli: ");
    EXPECT_EQ(at == std::string::npos ? o.err : o.err.substr(at),
              "dorventa-cli: " + row.said + "\n")
        << o.err;
    EXPECT_EQ(area.Read(up, "FILES.BBS"), bbs);
    EXPECT_TRUE(area.Exists(up, "FILE.ZIP"));
    EXPECT_TRUE(area.Exists(up, "OTHER.ZIP"));
  }
}

TEST_F(CliFaultTest, ConfigSetThatFailsMidwayLeavesTheOldSettings) {
  const std::optional<std::string> before = testing::ReadBytes(area.settings_path());
  for (platform::FsOp op : {platform::FsOp::Create, platform::FsOp::Write, platform::FsOp::Sync,
                            platform::FsOp::Close, platform::FsOp::Rename}) {
    SCOPED_TRACE(platform::FsOpName(op));
    // Each step on the new record's file, the rename included, fails in turn.
    area.fs.SetFaultHook([op](platform::FsOp seen, const std::string& path) {
      // The name of the temporary file goes on behind this prefix with a part the test doesn't
      // know, hence the search instead of an exact match. The settings file itself never matches.
      return seen == op && path.find("/.dorventa-KALDURIN.INI.") != std::string::npos ? ENOSPC : 0;
    });
    // The directory exists and is a valid entry, so only the injected fault can make the command
    // fail.
    Outcome o = Run({"config", "set", "--dir1", down});
    area.fs.SetFaultHook(nullptr);
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(o.err.find("No space left on device"), std::string::npos) << o.err;
    EXPECT_EQ(testing::ReadBytes(area.settings_path()), before);
    // A temporary file left behind after the failure would be a fourth name.
    EXPECT_EQ(area.fs.ListNames(area.root()).size(), 3u) << "KALDURIN.INI, up and down only";
  }
}

// The counterpart without a fault: the same output as from the real program shows that the
// failures in the other tests come from the hook and not from running inside the test process.
TEST_F(CliFaultTest, DoneCommandsExitWithZeroOnTheInjectedLayerToo) {
  Outcome o = Run({"show", up, "FILE.ZIP"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Große Datei für Sie\nmehr\nReqDLCnt: 42\n");
}

}  // namespace
}  // namespace dorventa
