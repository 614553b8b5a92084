#pragma once

#include <QLineEdit>

#include "ui/components.h"

namespace dorventa::ui::qt {

/// The read-only counter field beside "ReqDLCnt:"; black text on white, "n/a"
/// until the first file click.
class CounterField : public QLineEdit, public ui::CounterField {
  Q_OBJECT

 public:
  CounterField(const char* object_name, QWidget* parent);

  void SetText(std::string_view text) override;
};

}  // namespace dorventa::ui::qt
