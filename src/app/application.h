#pragma once

#include <QApplication>
#include <QIcon>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "l10n/localize.h"
#include "settings/settings_file.h"

// The window program's application object, its one place of error reporting,
// and the run of the main window.
namespace dorventa::app {

/// The status the program ends with after an error that no handler handles.
inline constexpr int kFatalStatus = 3;

/// The application object. It gives every window the program's icon and, when
/// the locale asks for English (l10n::CurrentLanguage), the English texts.
/// Every event goes through notify(): an error that a
/// handler raises (platform::IoError or any other std::exception) is caught
/// there, shown in the modal box "Exception occured", and ends the program with
/// kFatalStatus.
class Application : public QApplication {
  Q_OBJECT

 public:
  Application(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  /// Shows the error in the box "Exception occured" and ends the program.
  /// Returns only when a test has replaced the ending (SetTerminate), with the
  /// status the program would have ended with.
  int ReportFatal(const std::exception* error);

  /// Test seam: called with the status instead of ending the process.
  void SetTerminate(std::function<void(int status)> terminate) {
    terminate_ = std::move(terminate);
  }

 private:
  std::function<void(int)> terminate_;
};

/// The program's icon in every size it comes in, for the windows' frames.
QIcon ProgramIcon();

/// The text of the box "Exception occured" for an error (nothing for an error
/// that is not a std::exception).
QString FatalErrorText(const std::exception* error);

/// What the command line asks for.
struct Arguments {
  std::optional<std::string> settings_file;  ///< --settings FILE
  bool help = false;
  bool version = false;
  /// --as-root-in-shared-areas: root works as root also in areas other users own.
  bool as_root_in_shared_areas = false;
  std::string error;  ///< a usage error, empty when the arguments are fine
};
/// Reads the arguments behind the program's name, as bytes (a file name need
/// not be UTF-8), after Qt has taken its own.
Arguments ParseArguments(const std::vector<std::string>& arguments);

/// The usage text in `language`.
QString UsageText(l10n::Language language = l10n::CurrentLanguage());

/// Builds the main window on the settings file at `location`, runs its set-up
/// (first start: settings dialog, information box), shows it and runs the event
/// loop until the window closes. Returns the program's exit status: 0 when the
/// window was closed.
int RunMainWindow(Application& app, const settings::SettingsLocation& location);

}  // namespace dorventa::app
