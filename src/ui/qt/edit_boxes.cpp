#include "ui/qt/edit_boxes.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "ui/qt/widgets/glyph_button.h"
#include "ui/qt/widgets/look.h"

namespace dorventa::ui::qt {

namespace {

QString FromBytes(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString Tr(const char* text) {
  return QCoreApplication::translate("EditBoxes", text);
}

/// The OK and Cancel pair at the bottom of a dialog, right-aligned.
QHBoxLayout* ButtonRow(QDialog& dialog, GlyphButton*& ok, GlyphButton*& cancel,
                       const QString& ok_text, const QString& cancel_text) {
  ok = new GlyphButton("OkButton", ok_text, Glyph::kGreenTick, &dialog);
  cancel = new GlyphButton("CancelButton", cancel_text, Glyph::kRedCross, &dialog);
  for (GlyphButton* b : {ok, cancel}) b->setMinimumSize(140, 30);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}

}  // namespace

BatchConfirmBox::BatchConfirmBox(QWidget* owner, const std::vector<std::string>& names,
                                 const std::string& dir)
    : QDialog(owner) {
  setObjectName(QStringLiteral("BatchMsgBox"));
  setWindowTitle(Tr("Frage"));
  setModal(true);
  setSizeGripEnabled(false);

  question_ = new QLabel(Tr("Sind Sie sich sicher ?"), this);
  question_->setObjectName(QStringLiteral("Question"));
  question_->setFont(HelvFont(16));
  QPalette red = question_->palette();
  red.setColor(QPalette::WindowText, kQuestionRed);
  question_->setPalette(red);

  count_ = new QLabel(Tr("%1 Dateien in %2 löschen:").arg(names.size()).arg(FromBytes(dir)), this);
  count_->setObjectName(QStringLiteral("BatchCount"));
  count_->setWordWrap(true);

  names_ = new QListWidget(this);
  names_->setObjectName(QStringLiteral("BatchNames"));
  names_->setSelectionMode(QAbstractItemView::NoSelection);
  names_->setFocusPolicy(Qt::StrongFocus);
  for (const std::string& name : names) names_->addItem(FromBytes(name));
  names_->setMinimumHeight(160);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(question_);
  layout->addWidget(count_);
  layout->addWidget(names_);
  layout->addLayout(ButtonRow(*this, yes_, no_, Tr("Klar doch !"), Tr("Lieber doch nicht...")));
  yes_->setObjectName(QStringLiteral("BitButton1"));
  no_->setObjectName(QStringLiteral("BitButton2"));
  setFixedSize(420, 340);
  // A deletion is confirmed deliberately: the focus starts on the safe answer.
  no_->setDefault(true);
  no_->setFocus();
}

RenameBox::RenameBox(QWidget* owner, const std::string& name, const std::string& dir)
    : QDialog(owner) {
  setObjectName(QStringLiteral("RenameBox"));
  setWindowTitle(Tr("Umbenennen"));
  setModal(true);
  setSizeGripEnabled(false);

  auto* label =
      new QLabel(Tr("Neuer Name für %1 in %2:").arg(FromBytes(name), FromBytes(dir)), this);
  label->setObjectName(QStringLiteral("RenameLabel"));
  label->setWordWrap(true);
  name_ = new QLineEdit(FromBytes(name), this);
  name_->setObjectName(QStringLiteral("NewName"));
  name_->selectAll();

  GlyphButton* ok = nullptr;
  GlyphButton* cancel = nullptr;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(name_);
  layout->addStretch();
  layout->addLayout(ButtonRow(*this, ok, cancel, Tr("OK"), Tr("Abbruch")));
  ok->setDefault(true);
  setFixedSize(400, sizeHint().height());
  name_->setFocus();
}

std::string RenameBox::NewName() const {
  return name_->text().toStdString();
}

DescriptionBox::DescriptionBox(QWidget* owner, const std::string& name, const std::string& text,
                               const DescriptionProblem& problem)
    : QDialog(owner) {
  setObjectName(QStringLiteral("DescriptionBox"));
  setWindowTitle(Tr("Beschreibung bearbeiten"));
  setModal(true);
  setSizeGripEnabled(false);

  auto* label = new QLabel(Tr("Beschreibung von %1:").arg(FromBytes(name)), this);
  label->setObjectName(QStringLiteral("DescriptionLabel"));
  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("DescriptionText"));
  text_->setFont(SystemVioFont());
  // Without wrapping, a row on screen is one line of the text, so the line number in a refusal can
  // be found by counting rows.
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setPlainText(FromBytes(text));
  problem_ = new QLabel(ProblemText(problem), this);
  problem_->setObjectName(QStringLiteral("DescriptionProblem"));
  problem_->setWordWrap(true);
  QPalette red = problem_->palette();
  red.setColor(QPalette::WindowText, kQuestionRed);
  problem_->setPalette(red);
  // A hidden label takes no room in the layout, so this must be settled before sizeHint() fixes
  // the dialog's size.
  problem_->setVisible(problem.kind != DescriptionProblem::Kind::kNone);

  GlyphButton* ok = nullptr;
  GlyphButton* cancel = nullptr;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(text_);
  layout->addWidget(problem_);
  layout->addLayout(ButtonRow(*this, ok, cancel, Tr("OK"), Tr("Abbruch")));
  // Eighty columns of the fixed-pitch font, and a dozen lines.
  const QFontMetrics metrics(text_->font());
  text_->setMinimumSize(metrics.horizontalAdvance(QLatin1Char('M')) * 80 + 24,
                        metrics.lineSpacing() * 12 + 12);
  setFixedSize(sizeHint());
  text_->setFocus();
}

std::string DescriptionBox::Text() const {
  return text_->toPlainText().toStdString();
}

QString DescriptionBox::ProblemText(const DescriptionProblem& problem) {
  switch (problem.kind) {
    case DescriptionProblem::Kind::kNone:
      return {};
    case DescriptionProblem::Kind::kCharacters: {
      QStringList shown;
      for (const QChar c : QString::fromStdString(problem.characters)) {
        if (c.isHighSurrogate()) {
          shown << QString(c);
          continue;
        }
        if (!shown.isEmpty() && shown.back().size() == 1 && shown.back()[0].isHighSurrogate()) {
          shown.back() += c;
          continue;
        }
        shown << (c.unicode() < 0x20 || c.unicode() == 0x7f
                      ? QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper()
                      : QString(c));
      }
      return Tr("Diese Zeichen gibt es in Codepage 850 nicht: %1")
          .arg(shown.join(QLatin1Char(' ')));
    }
    case DescriptionProblem::Kind::kLineTooLong:
      return Tr("Zeile %1 ist länger als %2 Bytes.").arg(problem.line).arg(problem.limit);
  }
  return {};
}

}  // namespace dorventa::ui::qt
