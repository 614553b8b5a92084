// Pictures of the window's file commands for a look by eye: the context menu,
// the area check, the rename and description dialogs (the latter also refusing a text), the
// question before deleting several files and the progress dialog of a copy.
// Run it on an X display (a virtual one does):
//
//   xvfb-run -a -s "-screen 0 1024x768x24" dorventa-window-shots OUTDIR
//
// in the locale's language (LANG=en_US.UTF-8 for English).
//
// Each picture is the whole screen, taken with ImageMagick's
// `import -window root OUTDIR/NAME.png`. The sample area lives in a temporary
// directory that is removed afterwards.

#include <stdlib.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_system.h"
#include "settings/settings_dialog.h"
#include "settings/settings_file.h"
#include "ui/qt/area_check_dialog.h"
#include "ui/qt/translation.h"
#include "ui/qt/vf_un1.h"
#include "ui/qt/widgets/file_list_box.h"

namespace {

std::string g_out;

void Settle() {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 400) {
    QApplication::processEvents();
    QThread::msleep(20);
  }
}

void Shot(const char* name) {
  Settle();
  const std::string command = "import -window root '" + g_out + "/" + name + ".png'";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  std::printf("%s/%s.png\n", g_out.c_str(), name);
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// When the next modal dialog shows: its picture, then `act` on it.
void OnNextDialog(const char* name, std::function<void(QDialog&)> act) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, name, act] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    Shot(name);
    act(*dialog);
  });
  poll->start(50);
}

void Select(dorventa::ui::qt::FileListBox& files, int first, int last) {
  auto* model = files.model();
  files.selectionModel()->select(QItemSelection(model->index(first, 0), model->index(last, 0)),
                                 QItemSelectionModel::ClearAndSelect);
  files.selectionModel()->setCurrentIndex(model->index(first, 0), QItemSelectionModel::NoUpdate);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // In the language of the locale, as the program starts (LANG=en_US.UTF-8: English).
  dorventa::ui::qt::UseLanguage(dorventa::l10n::CurrentLanguage());
  if (argc != 2) {
    std::fprintf(stderr, "usage: dorventa-window-shots OUTDIR\n");
    return 2;
  }
  g_out = argv[1];
  std::filesystem::create_directories(g_out);
  std::string root = std::filesystem::temp_directory_path().string() + "/dorventa-shots-XXXXXX";
  if (mkdtemp(root.data()) == nullptr) return 1;
  struct Cleanup {
    std::string dir;
    ~Cleanup() {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
  } cleanup{root};
  const std::string upper = root + "/upper";
  const std::string lower = root + "/lower";
  std::filesystem::create_directories(upper);
  std::filesystem::create_directories(lower);
  std::string bbs;
  for (int i = 0; i < 30; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "UPLOAD%02d.ZIP", i);
    Write(upper + "/" + name, "data " + std::string(name));
    bbs += std::string(name) + " Neue Datei Nummer " + std::to_string(i) +
           " - Gr\x81\xE1"
           "e\r\n" +
           "   |zweite Zeile\r\n";
  }
  Write(upper + "/FILES.BBS", bbs);
  // Three large files for the progress dialog.
  for (const char* name : {"CD1.ISO", "CD2.ISO", "CD3.ISO"}) {
    std::ofstream out(upper + "/" + name, std::ios::binary);
    std::string block(1 << 20, 'x');
    for (int i = 0; i < 1024; ++i) out << block;
  }

  dorventa::platform::FileSystem& fs = dorventa::platform::DefaultFileSystem();
  dorventa::settings::SettingsFile settings(fs, {root + "/KALDURIN.INI", false});
  settings.StoreSettings(dorventa::settings::SettingsFromEntries({"|", "3", upper, lower}));
  dorventa::ui::qt::MainWindow window(fs, settings);
  window.show();
  auto& files = *window.findChild<dorventa::ui::qt::FileListBox*>("FileListBox1");
  auto& h = window.handlers();
  QTimer::singleShot(0, [&] {
    // Rows: CD1..CD3.ISO, FILES.BBS, UPLOAD00..29.ZIP.
    Select(files, 4, 4);
    h.FileListBox1OnLMouseClick();
    Shot("main-window");

    auto* menu = window.findChild<QMenu*>("FileListBox1Menu");
    emit files.customContextMenuRequested(files.visualRect(files.model()->index(4, 0)).center());
    Shot("context-menu");
    menu->close();

    // The area check on the upper area: the large files have no entry.
    {
      dorventa::ui::qt::AreaCheckDialog check(fs, settings, upper, nullptr, &window);
      OnNextDialog("area-check", [](QDialog& d) { d.reject(); });
      check.exec();
    }

    OnNextDialog("rename", [](QDialog& d) { d.reject(); });
    h.RenameFile(dorventa::ui::Pane::kUpper);

    OnNextDialog("description", [](QDialog& d) {
      d.findChild<QPlainTextEdit*>("DescriptionText")
          ->setPlainText(QStringLiteral("Preis 5 \u20ac \u2713\nzweite Zeile"));
      d.accept();
      OnNextDialog("description-refused", [](QDialog& again) { again.reject(); });
    });
    h.EditDescription(dorventa::ui::Pane::kUpper);

    Select(files, 4, 25);
    h.FileListBox1OnLMouseClick();
    OnNextDialog("batch-delete", [](QDialog& d) { d.reject(); });
    h.DelButtonOnLMouseClick();

    Select(files, 0, 2);
    h.FileListBox1OnLMouseClick();
    window.runner().SetShowDelay(std::chrono::milliseconds(0));
    QObject::connect(&window.runner(), &dorventa::ui::qt::QtCommandRunner::progressShown,
                     [](dorventa::ui::qt::ProgressBox* box) {
                       QTimer::singleShot(300, box, [box] {
                         Shot("progress");
                         box->findChild<QPushButton*>("StopButton")->click();
                       });
                     });
    h.DownCopyOnLMouseClick();
    Shot("after-stop");
    app.quit();
  });
  return app.exec();
}
