#include "ui/qt/command_runner.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <exception>
#include <memory>
#include <thread>

namespace dorventa::ui::qt {

namespace {

constexpr std::chrono::milliseconds kRefreshInterval{100};

// The titles the handlers give, for the translation tools.
[[maybe_unused]] constexpr const char* kTitles[] = {
    QT_TRANSLATE_NOOP("QtCommandRunner", "Verschieben"),
    QT_TRANSLATE_NOOP("QtCommandRunner", "Kopieren"),
    QT_TRANSLATE_NOOP("QtCommandRunner", "Löschen"),
    QT_TRANSLATE_NOOP("QtCommandRunner", "Umbenennen"),
    QT_TRANSLATE_NOOP("QtCommandRunner", "Beschreibung lesen"),
    QT_TRANSLATE_NOOP("QtCommandRunner", "Beschreibung speichern"),
};

// Rounds to the nearest second and does not split off hours: 75.6 gives "1:16", 3700 gives
// "61:40".
QString DurationText(double seconds) {
  const auto whole = static_cast<long long>(seconds + 0.5);
  return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// Types not named here, such as paint and timer events, pass the filter, so the window keeps
// drawing itself during a command.
bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

}  // namespace

QString ByteText(std::uint64_t bytes) {
  constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  if (bytes < 1024) return QCoreApplication::translate("ProgressBox", "%1 Bytes").arg(bytes);
  double value = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  while (value >= 1024.0 && unit + 1 < std::size(kUnits)) {
    value /= 1024.0;
    ++unit;
  }
  return QStringLiteral("%1 %2").arg(QLocale().toString(value, 'f', 1),
                                     QLatin1String(kUnits[unit]));
}

// ---------------------------------------------------------------------------

void SharedProgress::Start(std::uint64_t bytes, std::size_t files) {
  // The end of a lock wait is inferred: the first Start, Advance or FileDone after it takes the
  // notice back.
  WaitOver();
  total_bytes_.store(bytes);
  total_files_.store(files);
}

void SharedProgress::Advance(std::uint64_t bytes) {
  WaitOver();
  done_bytes_.fetch_add(bytes);
}

void SharedProgress::FileDone() {
  WaitOver();
  done_files_.fetch_add(1);
}

bool SharedProgress::StopRequested() const {
  return stop_.load();
}

void SharedProgress::Waiting(const std::string& path) {
  // Told every few milliseconds while the wait lasts: the window hears of it
  // once per catalogue.
  if (path == waiting_for_) return;
  waiting_for_ = path;
  emit waitChanged(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

void SharedProgress::WaitOver() {
  if (waiting_for_.empty()) return;
  waiting_for_.clear();
  // The empty path tells the box that the wait is over.
  emit waitChanged(QByteArray());
}

// ---------------------------------------------------------------------------

ProgressBox::ProgressBox(QWidget* owner, const QString& title, SharedProgress& progress)
    : QDialog(owner), progress_(progress) {
  setObjectName(QStringLiteral("ProgressBox"));
  setWindowTitle(title);
  setModal(true);
  setSizeGripEnabled(false);

  title_ = new QLabel(title, this);
  title_->setObjectName(QStringLiteral("ProgressTitle"));
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("ProgressBar"));
  // Thousandths instead of bytes, since QProgressBar counts in int and a byte total can be larger
  // than that.
  bar_->setRange(0, 1000);
  bar_->setValue(0);
  bytes_ = new QLabel(this);
  bytes_->setObjectName(QStringLiteral("ProgressBytes"));
  files_ = new QLabel(this);
  files_->setObjectName(QStringLiteral("ProgressFiles"));
  wait_ = new QLabel(this);
  wait_->setObjectName(QStringLiteral("LockWait"));
  QFont bold = wait_->font();
  bold.setBold(true);
  wait_->setFont(bold);
  wait_->hide();
  wait_place_ = new QLabel(this);
  wait_place_->setObjectName(QStringLiteral("LockWaitPlace"));
  wait_place_->hide();
  stop_ = new QPushButton(QCoreApplication::translate("ProgressBox", "Abbrechen"), this);
  stop_->setObjectName(QStringLiteral("StopButton"));
  // Escape and the frame's close button end in reject as well, so they ask for a stop just like
  // this button.
  connect(stop_, &QPushButton::clicked, this, &ProgressBox::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(stop_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title_);
  layout->addWidget(bar_);
  layout->addWidget(bytes_);
  layout->addWidget(files_);
  layout->addWidget(wait_);
  layout->addWidget(wait_place_);
  layout->addLayout(buttons);
  setFixedSize(420, sizeHint().height());
  Refresh(std::chrono::steady_clock::duration::zero());
}

void ProgressBox::Refresh(std::chrono::steady_clock::duration elapsed) {
  const std::uint64_t total = progress_.total_bytes();
  const std::uint64_t done = std::min(progress_.done_bytes(), total);
  bar_->setValue(total == 0 ? 0 : static_cast<int>(done * 1000 / total));
  const double seconds = std::chrono::duration<double>(elapsed).count();
  QString text =
      QCoreApplication::translate("ProgressBox", "%1 von %2").arg(ByteText(done), ByteText(total));
  if (seconds >= 0.2 && done > 0) {
    const double rate = static_cast<double>(done) / seconds;
    text += QCoreApplication::translate("ProgressBox", ", %1/s, noch %2")
                .arg(ByteText(static_cast<std::uint64_t>(rate)),
                     DurationText(static_cast<double>(total - done) / rate));
  }
  bytes_->setText(text);
  const std::size_t files = progress_.total_files();
  files_->setVisible(files > 1);
  files_->setText(QCoreApplication::translate("ProgressBox", "Dateien: %1 von %2")
                      .arg(std::min(progress_.done_files(), files))
                      .arg(files));
  if (progress_.StopRequested()) {
    stop_->setEnabled(false);
    stop_->setText(QCoreApplication::translate("ProgressBox", "Wird abgebrochen ..."));
  }
}

void ProgressBox::ShowWait(const QByteArray& path) {
  const bool waiting = !path.isEmpty();
  if (waiting) {
    const qsizetype slash = path.lastIndexOf('/');
    const QString name = QFile::decodeName(path.mid(slash + 1));
    // "/x/y" gives "/x", but "/y" keeps its slash and gives "/"; a path without a slash gives an
    // empty directory.
    const QString dir = QFile::decodeName(slash <= 0 ? path.left(slash + 1) : path.left(slash));
    wait_->setText(QCoreApplication::translate("ProgressBox", "Warte auf %1 …").arg(name));
    wait_->setToolTip(QFile::decodeName(path));
    // A deep directory keeps its beginning and its end.
    wait_place_->setText(wait_place_->fontMetrics().elidedText(dir, Qt::ElideMiddle, 400));
    wait_place_->setToolTip(dir);
  }
  // A new path during a wait changes only the texts. The height is worked out again just when the
  // two rows appear or vanish.
  if (wait_->isVisibleTo(this) == waiting) return;
  wait_->setVisible(waiting);
  wait_place_->setVisible(waiting);
  setFixedSize(420, sizeHint().height());
}

// Does not call QDialog::reject, which would hide the box. The refresh shows the stop at once
// instead of at the next timer tick; its elapsed time of zero leaves out rate and time left this
// once.
void ProgressBox::reject() {
  // The dialog stays until the command ends: stopping takes back what it did.
  progress_.RequestStop();
  Refresh(std::chrono::steady_clock::duration::zero());
}

// ---------------------------------------------------------------------------

QtCommandRunner::QtCommandRunner(QWidget* owner) : QObject(owner), owner_(owner) {}

// Sees the events of the application's objects before they do: true swallows an event, false lets
// it go on. Until the box exists, input is held back everywhere.
bool QtCommandRunner::eventFilter(QObject* watched, QEvent* event) {
  if (!running_) return false;
  if (event->type() == QEvent::Close && watched == owner_) {
    // The window stays while its command runs.
    event->ignore();
    return true;
  }
  if (!IsInput(event->type())) return false;
  if (box_ != nullptr) {
    if (auto* widget = qobject_cast<QWidget*>(watched);
        widget != nullptr && (widget == box_ || box_->isAncestorOf(widget))) {
      return false;
    }
    // Input reaches the native window first and is passed on to the widgets from there, so the
    // box's QWindow must be let through too, or its stop button would be dead.
    if (watched == box_->windowHandle()) return false;
  }
  return true;  // held back: no other command starts meanwhile
}

void QtCommandRunner::Run(std::string_view title,
                          const std::function<void(platform::Progress&)>& work) {
  SharedProgress progress;
  std::exception_ptr error;
  QEventLoop loop;
  const QString caption = QCoreApplication::translate(
      "QtCommandRunner",
      QByteArray(title.data(), static_cast<qsizetype>(title.size())).constData());
  const auto started = std::chrono::steady_clock::now();

  running_ = true;
  qApp->installEventFilter(this);
  std::unique_ptr<ProgressBox> box;
  QTimer show_timer;
  show_timer.setSingleShot(true);
  auto show_box = [&] {
    show_timer.stop();
    if (box) return;
    box = std::make_unique<ProgressBox>(owner_, caption, progress);
    box_ = box.get();
    box->setWindowModality(Qt::ApplicationModal);
    box->Refresh(std::chrono::steady_clock::now() - started);
    box->show();
    emit progressShown(box.get());
  };
  connect(&show_timer, &QTimer::timeout, this, show_box);
  // The wait's news come from the work's thread; queued to this context, which
  // goes with this run, so that nothing of it arrives after.
  QObject waits;
  connect(
      &progress, &SharedProgress::waitChanged, &waits,
      [&](const QByteArray& path) {
        if (!path.isEmpty()) show_box();
        if (!box) return;
        box->ShowWait(path);
        if (!path.isEmpty()) emit waitShown(box.get());
      },
      Qt::QueuedConnection);
  QTimer refresh_timer;
  connect(&refresh_timer, &QTimer::timeout, this, [&] {
    if (box) box->Refresh(std::chrono::steady_clock::now() - started);
  });

  std::thread worker([&] {
    try {
      work(progress);
    } catch (...) {
      error = std::current_exception();
    }
    QMetaObject::invokeMethod(
        &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  show_timer.start(show_delay_);
  refresh_timer.start(kRefreshInterval);
  loop.exec();
  worker.join();

  show_timer.stop();
  refresh_timer.stop();
  box_ = nullptr;
  box.reset();
  qApp->removeEventFilter(this);
  running_ = false;
  if (error) std::rethrow_exception(error);
}

}  // namespace dorventa::ui::qt
