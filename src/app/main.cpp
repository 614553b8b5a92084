#include <cstdio>

#include "app/application.h"
#include "journal/journal.h"
#include "journal/recorder.h"
#include "l10n/command_line.h"
#include "platform/file_system.h"
#include "version.h"

namespace {

// Prints the usage or the caption when the arguments ask for them; returns
// false when they ask for neither.
bool AnswerHelpOrVersion(const dorventa::app::Arguments& arguments) {
  if (arguments.help) {
    std::printf("%s", dorventa::app::UsageText().toLocal8Bit().constData());
    return true;
  }
  if (arguments.version) {
    std::printf("%.*s\n", static_cast<int>(dorventa::kCaption.size()), dorventa::kCaption.data());
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version need no window: they are answered before Qt looks for
  // a display, so that they work on a machine without one. A command line with
  // Qt's own arguments (such as -platform) goes to the application object first.
  const dorventa::app::Arguments plain =
      dorventa::app::ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (plain.error.empty() && AnswerHelpOrVersion(plain)) return 0;

  dorventa::app::Application app(argc, argv);
  // Qt has taken its own arguments out of argv by now.
  const dorventa::app::Arguments arguments =
      dorventa::app::ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!arguments.error.empty()) {
    std::fprintf(
        stderr, "dorventa: %s\n\n%s",
        dorventa::l10n::CommandLineText(arguments.error, dorventa::l10n::CurrentLanguage()).c_str(),
        dorventa::app::UsageText().toLocal8Bit().constData());
    return 2;
  }
  if (AnswerHelpOrVersion(arguments)) return 0;
  if (arguments.as_root_in_shared_areas) {
    dorventa::platform::DefaultFileSystem().SetActAsAreaOwner(false);
    for (const char* line :
         {"warning: --as-root-in-shared-areas: run as root, the window works as root",
          "  also in areas that other users own; whoever can write there may make it change files",
          "  elsewhere that they could not change themselves"}) {
      const std::string said =
          dorventa::l10n::CommandLineText(line, dorventa::l10n::CurrentLanguage());
      std::fprintf(stderr, "%s%s\n", line[0] == ' ' ? "" : "dorventa: ", said.c_str());
    }
  }
  // Every command that changes an area goes into the user's journal.
  dorventa::journal::SetJournalPath(dorventa::journal::PathFromEnvironment());
  const dorventa::settings::SettingsLocation location =
      arguments.settings_file
          ? dorventa::settings::SettingsLocation{*arguments.settings_file, false}
          : dorventa::settings::SettingsFilePath();
  return dorventa::app::RunMainWindow(app, location);
}
