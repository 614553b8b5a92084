#include <cstdio>
#include <string_view>

#include "app/application.h"
#include "version.h"

int main(int argc, char** argv) {
  // Help and version are answered before the application object exists: it
  // needs a display, and these need none.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--settings") {
      ++i;  // its value is a file name, whatever it reads
    } else if (argument == "--help" || argument == "-h") {
      std::printf("%s", dorventa::app::UsageText().toLocal8Bit().constData());
      return 0;
    } else if (argument == "--version") {
      std::printf("%.*s\n", static_cast<int>(dorventa::kCaption.size()), dorventa::kCaption.data());
      return 0;
    }
  }
  dorventa::app::Application app(argc, argv);
  // Qt has taken its own arguments (such as -platform) out of argv by now.
  const dorventa::app::Arguments arguments =
      dorventa::app::ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!arguments.error.empty()) {
    std::fprintf(stderr, "dorventa: %s\n\n%s", arguments.error.c_str(),
                 dorventa::app::UsageText().toLocal8Bit().constData());
    return 2;
  }
  if (arguments.help) {
    std::printf("%s", dorventa::app::UsageText().toLocal8Bit().constData());
    return 0;
  }
  if (arguments.version) {
    std::printf("%.*s\n", static_cast<int>(dorventa::kCaption.size()), dorventa::kCaption.data());
    return 0;
  }
  const dorventa::settings::SettingsLocation location =
      arguments.settings_file
          ? dorventa::settings::SettingsLocation{*arguments.settings_file, false}
          : dorventa::settings::SettingsFilePath();
  return dorventa::app::RunMainWindow(app, location);
}
