#pragma once

#include <QDialog>

#include "ui/area_check_session.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace dorventa::ui::qt {

/// "Bereich prüfen": the report of one area's check, with a button for each
/// repair that can mend something and a field for the placeholder description
/// of added entries. Each repair asks first (the session's question, which says
/// when leftovers are cleared up first) and then runs, and the report shows what
/// it did and what remains. All behaviour lies in ui::AreaCheckSession.
class AreaCheckDialog : public QDialog {
  Q_OBJECT

 public:
  AreaCheckDialog(platform::FileSystem& fs, settings::SettingsFile& settings,
                  const std::string& dir, check::DescribeFile describe, QWidget* parent);

  const ui::AreaCheckSession& session() const { return session_; }

 private:
  void Run(check::Repair repair);
  void ShowSession();

  ui::AreaCheckSession session_;
  QPlainTextEdit* report_;
  QLineEdit* placeholder_;
  QPushButton* add_missing_;
  QPushButton* remove_orphans_;
  QPushButton* recover_temp_;
};

}  // namespace dorventa::ui::qt
