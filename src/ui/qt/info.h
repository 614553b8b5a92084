#pragma once

#include "ui/qt/widgets/modal_box.h"

namespace dorventa::ui::qt {

/// The information box "Infos": the program's title and version, the copying
/// note, the disclaimer, the maker's notice and contact line, and "OK".
class Tinfos : public ModalBox {
  Q_OBJECT

 public:
  explicit Tinfos(QWidget* owner);
};

}  // namespace dorventa::ui::qt
