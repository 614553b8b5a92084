#pragma once

#include <QListWidget>
#include <string>
#include <vector>

#include "catalog/description_list.h"

namespace dorventa::ui::qt {

/// A pane's description list: yellow, fixed-pitch, one row per line, with a
/// horizontal scroll bar for lines wider than the list. Lines arrive as code
/// page 850 bytes and are converted for display only.
class DescriptionListBox : public QListWidget, public catalog::DescriptionList {
  Q_OBJECT

 public:
  DescriptionListBox(const char* object_name, QWidget* parent);

  void Clear() override;
  void Append(std::string_view line) override;

  /// The lines as appended, in code page 850.
  std::vector<std::string> lines() const;
};

}  // namespace dorventa::ui::qt
