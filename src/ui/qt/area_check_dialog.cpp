/*
 * Shows the findings of an area check in a modal dialog and offers three repairs for them. The
 * constructor builds the widgets, has the session check the area and fills the dialog through
 * ShowSession. Each repair button leads to Run, which asks the operator, hands the repair to the
 * session and calls ShowSession again. The session holds the findings and decides which repairs
 * are possible; the widgets only mirror it.
 */
#include "ui/qt/area_check_dialog.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorventa::ui::qt {

namespace {

// The German text is itself the lookup key: Qt returns it unchanged when no installed translator
// knows it, so rewording a text also detaches its translations.
QString Tr(const char* german) {
  return QCoreApplication::translate("AreaCheckDialog", german);
}

}  // namespace

AreaCheckDialog::AreaCheckDialog(platform::FileSystem& fs, settings::SettingsFile& settings,
                                 const std::string& dir, check::DescribeFile describe,
                                 QWidget* parent)
    : QDialog(parent), session_(fs, settings, dir, std::move(describe)) {
  setObjectName(QStringLiteral("AreaCheckDialog"));
  setWindowTitle(Tr("Bereich pr\u00fcfen: %1").arg(QString::fromStdString(dir)));
  setModal(true);
  resize(760, 480);

  report_ = new QPlainTextEdit(this);
  report_->setObjectName(QStringLiteral("Report"));
  report_->setReadOnly(true);
  // Each report line stays on one row; long ones scroll sideways.
  report_->setLineWrapMode(QPlainTextEdit::NoWrap);
  report_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

  auto* placeholder_label =
      new QLabel(Tr("Beschreibung neuer Eintr\u00e4ge ohne FILE_ID.DIZ:"), this);
  placeholder_ = new QLineEdit(this);
  placeholder_->setObjectName(QStringLiteral("Placeholder"));
  placeholder_label->setBuddy(placeholder_);

  auto button = [this](const char* name, const QString& text, const QString& tip) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would press one
    // of them. With this off and Close made the default below, Enter in the placeholder field
    // closes the dialog and starts no repair.
    b->setAutoDefault(false);
    return b;
  };
  add_missing_ = button("AddMissing", Tr("Eintr\u00e4ge erg\u00e4nzen"),
                        Tr("Tr\u00e4gt jede Datei ohne Eintrag am Ende der FILES.BBS ein"));
  remove_orphans_ = button("RemoveOrphans", Tr("Verwaiste entfernen"),
                           Tr("Entfernt Eintr\u00e4ge und Z\u00e4hler ohne Datei; "
                              "alles Entfernte bleibt in einer datierten Sicherung"));
  recover_temp_ = button("RecoverTemp", Tr("Reste aufr\u00e4umen"),
                         Tr("Entfernt alte Zwischendateien und stellt eine abgeschnittene "
                            "Liste aus FILESNEW.* wieder her"));
  auto* close = button("Close", Tr("Schlie\u00dfen"), QString());
  close->setDefault(true);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(add_missing_);
  buttons->addWidget(remove_orphans_);
  buttons->addWidget(recover_temp_);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* placeholder_row = new QHBoxLayout;
  placeholder_row->addWidget(placeholder_label);
  placeholder_row->addWidget(placeholder_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(report_, 1);
  // The two rows were made without a parent; addLayout hands them to the main layout, which then
  // owns them.
  layout->addLayout(placeholder_row);
  layout->addLayout(buttons);

  connect(add_missing_, &QPushButton::clicked, this, [this] { Run(check::Repair::kAddMissing); });
  connect(remove_orphans_, &QPushButton::clicked, this,
          [this] { Run(check::Repair::kRemoveOrphans); });
  connect(recover_temp_, &QPushButton::clicked, this, [this] { Run(check::Repair::kRecoverTemp); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  // The check has to come first, since ShowSession only reads what the session holds. It runs
  // inside the constructor, so the dialog cannot appear before the check has ended.
  session_.Check();
  ShowSession();
}

void AreaCheckDialog::Run(check::Repair repair) {
  // Nothing changes before the operator has said yes to what will.
  QMessageBox ask(QMessageBox::Question, windowTitle(),
                  QString::fromStdString(session_.Question(repair)),
                  QMessageBox::Ok | QMessageBox::Cancel, this);
  ask.setObjectName(QStringLiteral("RepairQuestion"));
  // Enter, Escape and closing the box all come out as Cancel, so a repair takes a deliberate Ok.
  ask.setDefaultButton(QMessageBox::Cancel);
  if (ask.exec() != QMessageBox::Ok) return;
  // The placeholder text goes along with each kind of repair, though its label speaks only of new
  // entries.
  session_.Repair(repair, placeholder_->text().toStdString());
  ShowSession();
}

// Replaces the whole report and asks again about all three repairs, as one repair may change what
// the others can still do. Called after the first check and after each confirmed repair.
void AreaCheckDialog::ShowSession() {
  QStringList lines;
  for (const std::string& line : session_.lines()) lines << QString::fromStdString(line);
  report_->setPlainText(lines.join(QLatin1Char('\n')));
  add_missing_->setEnabled(session_.CanRepair(check::Repair::kAddMissing));
  remove_orphans_->setEnabled(session_.CanRepair(check::Repair::kRemoveOrphans));
  recover_temp_->setEnabled(session_.CanRepair(check::Repair::kRecoverTemp));
}

}  // namespace dorventa::ui::qt
