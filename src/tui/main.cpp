/*
 * Starts the terminal program: it sets up locale, language and journal, reads the arguments,
 * checks for a terminal and runs the application on an ncurses screen within a block of its own.
 * Messages go to stderr before or after that block, since text written while the screen is up
 * would disturb it. A usage error or a missing terminal ends with status 2, help and version with
 * 0, and a run with the status the application gives.
 */
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "archive/diz_reader.h"
#include "journal/journal.h"
#include "journal/recorder.h"
#include "l10n/command_line.h"
#include "platform/file_system.h"
#include "platform/semaphores.h"
#include "platform/volumes.h"
#include "settings/settings_file.h"
#include "tui/app.h"
#include "tui/arguments.h"
#include "tui/ncurses_terminal.h"
#include "tui/text.h"
#include "version.h"

int main(int argc, char** argv) {
  namespace tui = dorventa::tui;
  namespace platform = dorventa::platform;
  // Takes the locale from the environment. This has to come before the terminal is made, which
  // reads the character set from it and hands ncurses multibyte text.
  std::setlocale(LC_ALL, "");
  tui::PrepareForLargeListings();
  platform::FileSystem& fs = platform::DefaultFileSystem();
  // Every command that changes an area goes into the user's journal.
  dorventa::journal::SetJournalPath(dorventa::journal::PathFromEnvironment());
  const dorventa::l10n::Language language = dorventa::l10n::CurrentLanguage();
  tui::SetLanguage(language);
  const tui::Arguments arguments =
      tui::ParseArguments(fs, std::vector<std::string>(argv + 1, argv + argc));
  // Tested before help and version, so a faulty command line is reported even if it also asks for
  // one of them.
  if (!arguments.error.empty()) {
    std::fprintf(stderr, "dorventa-tui: %s\n\n%s",
                 dorventa::l10n::CommandLineText(arguments.error, language).c_str(),
                 tui::Usage(language));
    return 2;
  }
  if (arguments.help) {
    std::printf("%s", tui::Usage(language));
    return 0;
  }
  if (arguments.version) {
    std::printf("%.*s\n", static_cast<int>(dorventa::kCaption.size()), dorventa::kCaption.data());
    return 0;
  }
  // Keys come from stdin and the screen goes to stdout, so both must be terminals; stderr may be
  // redirected.
  if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1) {
    std::fprintf(
        stderr, "dorventa-tui: %s\n",
        dorventa::l10n::CommandLineText("needs a terminal (use dorventa-cli in scripts)", language)
            .c_str());
    return 2;
  }
  if (arguments.as_root_in_shared_areas) {
    fs.SetActAsAreaOwner(false);
    // Said before the screen starts: it stays on the terminal's own screen.
    for (const char* line :
         {"warning: --as-root-in-shared-areas: run as root, it works as root",
          "  also in areas that other users own; whoever can write there may make it change files",
          "  elsewhere that they could not change themselves"}) {
      // A line that starts with a blank continues the one before it and gets no program name.
      std::fprintf(stderr, "%s%s\n", line[0] == ' ' ? "" : "dorventa-tui: ",
                   dorventa::l10n::CommandLineText(line, language).c_str());
    }
  }
  // The busy files that a tosser or mailer beside the board makes: a command
  // that changes a catalogue waits for them and holds them while it writes.
  if (const char* listed = std::getenv("DORVENTA_SEMAPHORES"); listed != nullptr) {
    fs.SetSemaphores(platform::SplitSemaphoreList(listed));
  }
  std::vector<std::string> stale;
  // Only collected here, as the screen may be up when it is called; the list is printed after the
  // screen has ended. The observer holds a reference to `stale`, which therefore has to live as
  // long as the observer may be called.
  fs.SetStaleSemaphoreObserver([&stale](const std::string& path, long pid) {
    stale.push_back(path + " (" + std::to_string(pid) + ")");
  });

  const dorventa::settings::SettingsLocation location =
      arguments.settings_file
          ? dorventa::settings::SettingsLocation{*arguments.settings_file, false}
          : dorventa::settings::SettingsFilePath();
  dorventa::settings::SettingsFile settings(fs, location);
  // Declared outside the block so that both outlast the terminal and can be used once the screen
  // is gone.
  int status = 0;
  std::string fatal;
  {
    // Declared before the application, so it is destroyed after the application that refers to it.
    tui::NcursesTerminal terminal;
    tui::AppServices services;
    services.describe = [&fs](const std::string& path) {
      return dorventa::archive::DescribeArchiveFile(fs, path);
    };
    services.volumes = [] { return platform::MountedVolumes(); };
    tui::TuiApp app(fs, settings, terminal, services);
    try {
      app.Start(arguments.left, arguments.right);
      status = app.Run();
      fatal = app.fatal_text();
    } catch (const std::exception& error) {
      // At the first start: a settings file that cannot be written ends the
      // program with its reason, as the window's does.
      status = app.Fatal(&error);
      fatal = app.fatal_text();
    }
    // Gives the screen back before the application is destroyed; the terminal's destructor calls
    // End again, which then does nothing.
    terminal.End();
  }
  if (!fatal.empty()) std::fprintf(stderr, "dorventa-tui: %s\n", fatal.c_str());
  for (const std::string& file : stale) {
    std::fprintf(stderr, "dorventa-tui: stale semaphore %s removed\n", file.c_str());
  }
  return status;
}
