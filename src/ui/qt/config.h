#pragma once

#include <QValidator>
#include <string>

#include "ui/components.h"
#include "ui/qt/widgets/modal_box.h"

class QLabel;
class QLineEdit;

namespace dorventa::ui::qt {

class GlyphButton;

/// Accepts a text of at most `limit` characters that code page 850 can hold.
class Cp850Validator : public QValidator {
  Q_OBJECT

 public:
  Cp850Validator(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}
  State validate(QString& text, int& pos) const override;

 private:
  int limit_;
};

/// Accepts a text whose UTF-8 form (the path's bytes) fits in `limit` bytes.
class ByteLimitValidator : public QValidator {
  Q_OBJECT

 public:
  ByteLimitValidator(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}
  State validate(QString& text, int& pos) const override;

 private:
  int limit_;
};

/// The settings dialog "Konfiguration": four entry fields and "OK" / "Abbruch".
/// It checks nothing itself: "OK" always ends the run with the OK command; the
/// caller decides whether the entries are valid, and when it refuses them the
/// dialog grows by a red line below its fields that says why (StaticText5).
class Tconfigform : public ModalBox, public ui::SettingsDialog {
  Q_OBJECT

 public:
  explicit Tconfigform(QWidget* owner);

  SettingsEntries Entries() const override;
  void SetEntries(const SettingsEntries& entries) override;
  void SetCancelEnabled(bool enabled) override;
  void ShowRejection(EntryField field, std::string_view text) override;
  ModalResult Run() override { return RunModal(); }

 private:
  void SetPath(QLineEdit& field, std::string& shown, const std::string& path);
  static std::string PathOf(const QLineEdit& field, const std::string& shown);

  QLineEdit* LongDesc;
  QLineEdit* Spaces;
  QLineEdit* Pfad1;
  QLineEdit* Pfad2;
  GlyphButton* BitButton1;
  GlyphButton* BitButton2;
  QLabel* StaticText5;
  // The paths as set, in their own bytes: a path that is not valid UTF-8 is
  // given back unchanged as long as its field was not edited.
  std::string shown_path1_;
  std::string shown_path2_;
};

}  // namespace dorventa::ui::qt
