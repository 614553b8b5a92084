/*
 * Sets up the Qt application, reads the command line, reports errors that nobody handled and runs
 * the main window. Parsing only records what was asked; acting on it is left to main, which then
 * calls RunMainWindow with the Application object already built. Unhandled errors reach
 * ReportFatal by two paths, from notify() during event delivery and from RunMainWindow while the
 * window is first shown. FatalErrorText words them, and the process ends there unless terminate_
 * is set.
 */
#include "app/application.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMessageBox>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>

#include "l10n/localize.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/semaphores.h"
#include "ui/qt/translation.h"
#include "ui/qt/vf_un1.h"

namespace dorventa::app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  // One style everywhere, so that the forms look alike on every desktop.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) setStyle(fusion);
  setApplicationName(QStringLiteral("dorventa"));
  // Ties the windows to the installed desktop entry (its name and icon).
  setDesktopFileName(QStringLiteral("org.example.dorventa"));
  setWindowIcon(ProgramIcon());
  ui::qt::UseLanguage(l10n::CurrentLanguage());
}

QIcon ProgramIcon() {
  QIcon icon;
  // Size 16 reads :/icons/dorventa-16.png, so each number here needs a resource of that name.
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/dorventa-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

// Qt does not support exceptions passing through its event loop, so they have to stop here. The
// box that ReportFatal opens runs an event loop of its own, whose events come through here as
// well. The final false is reached only when terminate_ is set and returns.
bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ReportFatal(&error);
  } catch (...) {
    ReportFatal(nullptr);
  }
  return false;
}

// A null pointer stays null through the cast, so an unknown error fails both tests and gets the
// last text. IoError is tested first, as the second branch would take it too and show only what().
QString FatalErrorText(const std::exception* error) {
  QString what;
  if (const auto* io = dynamic_cast<const platform::IoError*>(error)) {
    // One arg() call with three values fills the places in a single pass; chained calls would also
    // replace a %2 that occurs inside the operation or the path.
    what = QCoreApplication::translate("Application", "Ein-/Ausgabefehler: %1 '%2': %3")
               .arg(QString::fromStdString(io->operation()), QString::fromStdString(io->path()),
                    QString::fromStdString(io->cause()));
  } else if (error != nullptr) {
    what = QCoreApplication::translate("Application", "Fehler: %1")
               .arg(QString::fromLocal8Bit(error->what()));
  } else {
    what = QCoreApplication::translate("Application", "Unbekannter Fehler");
  }
  return what + QStringLiteral("\n\n") +
         QCoreApplication::translate("Application", "Das Programm wird beendet.");
}

int Application::ReportFatal(const std::exception* error) {
  const QString text = FatalErrorText(error);
  std::fprintf(stderr, "dorventa: %s\n", text.toLocal8Bit().constData());
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Exception occured"), text, QMessageBox::Ok,
                  activeWindow());
  box.setObjectName(QStringLiteral("ExceptionBox"));
  box.exec();
  if (terminate_) {
    terminate_(kFatalStatus);
    return kFatalStatus;
  }
  // Nothing is buffered in the program: every catalogue write went to the
  // file when it was made. End at once, without unwinding the running handler.
  std::fflush(nullptr);
  // _Exit runs no destructors or atexit functions and may leave stdio buffers unwritten, hence the
  // fflush before it.
  std::_Exit(kFatalStatus);
}

// Stops at the first usage error, but help and version do not end the loop: --help followed by an
// unknown word still gives an error. Of several settings files the last one wins.
Arguments ParseArguments(const std::vector<std::string>& arguments) {
  Arguments result;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      result.help = true;
    } else if (argument == "--version") {
      result.version = true;
    } else if (argument == "--settings") {
      if (i + 1 >= arguments.size()) {
        result.error = "--settings needs a file";
        return result;
      }
      result.settings_file = arguments[++i];
    } else if (argument.rfind("--settings=", 0) == 0) {
      // 11 is the length of "--settings=", so --settings=a.ini gives a.ini.
      result.settings_file = argument.substr(11);
    } else if (argument == "--as-root-in-shared-areas") {
      result.as_root_in_shared_areas = true;
    } else {
      result.error = "unknown argument: " + argument;
      return result;
    }
  }
  // An empty name can come from --settings= or from an empty word after --settings; both are
  // caught here.
  if (result.settings_file && result.settings_file->empty())
    result.error = "--settings needs a file";
  return result;
}

QString UsageText(l10n::Language language) {
  if (language == l10n::Language::kGerman) {
    return QStringLiteral(
        "Aufruf: dorventa [--settings FILE] [--as-root-in-shared-areas]\n"
        "        dorventa --help | --version\n"
        "\n"
        "Zeigt zwei Dateibereiche untereinander und verschiebt, kopiert und l\u00f6scht Dateien\n"
        "mit ihren Eintr\u00e4gen in FILES.BBS und FILES.RDC.\n"
        "--settings FILE  diese Einstellungsdatei statt KALDURIN.INI\n"
        "--as-root-in-shared-areas\n"
        "                 als root auch in Bereichen anderer Benutzer als root arbeiten, statt\n"
        "                 als deren Besitzer (unsicher: siehe dorventa-cli(1), SECURITY)\n");
  }
  return QStringLiteral(
      "Usage: dorventa [--settings FILE] [--as-root-in-shared-areas]\n"
      "       dorventa --help | --version\n"
      "\n"
      "Shows two file areas one above the other and moves, copies and deletes files\n"
      "together with their FILES.BBS entries and FILES.RDC records.\n"
      "--settings FILE  use this settings file instead of KALDURIN.INI\n"
      "--as-root-in-shared-areas\n"
      "                 as root, work as root in areas that another user owns, instead\n"
      "                 of as that owner (unsafe: see dorventa-cli(1), SECURITY)\n");
}

int RunMainWindow(Application& app, const settings::SettingsLocation& location) {
  // The busy files that a tosser or mailer beside the board makes: a command
  // that changes a catalogue waits for them and holds them while it writes.
  platform::FileSystem& fs = platform::DefaultFileSystem();
  if (const char* listed = std::getenv("DORVENTA_SEMAPHORES"); listed != nullptr) {
    fs.SetSemaphores(platform::SplitSemaphoreList(listed));
  }
  fs.SetStaleSemaphoreObserver([](const std::string& path, long pid) {
    std::fprintf(stderr, "dorventa: stale semaphore %s removed (process %ld no longer runs)\n",
                 path.c_str(), pid);
  });
  // Declared before the window that is built on it, so that it is destroyed after the window.
  settings::SettingsFile settings(platform::DefaultFileSystem(), location);
  ui::qt::MainWindow window(platform::DefaultFileSystem(), settings);
  window.ReadFirstListingsOnTheSide();
  // show() is called directly, not from an event handler, so an error from the set-up would go
  // past notify().
  try {
    // The set-up runs here, before the window is first shown.
    window.show();
  } catch (const std::exception& error) {
    return app.ReportFatal(&error);
  }
  return app.exec();
}

}  // namespace dorventa::app
