#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "ui/components.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace dorventa::ui::qt {

class GlyphButton;

/// The question before several files are deleted at once: it says how many
/// files of which directory, lists them all (scrolling when long), and starts
/// with the focus on the safe answer. "Klar doch !" accepts.
class BatchConfirmBox : public QDialog {
  Q_OBJECT

 public:
  /// `names` and `dir` are the file system's bytes.
  BatchConfirmBox(QWidget* owner, const std::vector<std::string>& names, const std::string& dir);

 private:
  QLabel* question_;
  QLabel* count_;
  QListWidget* names_;
  GlyphButton* yes_;
  GlyphButton* no_;
};

/// "Umbenennen": a line with the file's name to edit; OK accepts.
class RenameBox : public QDialog {
  Q_OBJECT

 public:
  RenameBox(QWidget* owner, const std::string& name, const std::string& dir);
  /// The entered name's bytes (UTF-8).
  std::string NewName() const;

 private:
  QLineEdit* name_;
};

/// "Beschreibung bearbeiten": the entry's text, one line per line of the entry,
/// in the description lists' fixed-pitch font; a line above says why the text
/// last entered was refused.
class DescriptionBox : public QDialog {
  Q_OBJECT

 public:
  DescriptionBox(QWidget* owner, const std::string& name, const std::string& text,
                 const DescriptionProblem& problem);
  /// The edited text (UTF-8, lines ended by LF).
  std::string Text() const;
  /// The refusal as the dialog says it; empty for none.
  static QString ProblemText(const DescriptionProblem& problem);

 private:
  QPlainTextEdit* text_;
  QLabel* problem_;
};

}  // namespace dorventa::ui::qt
