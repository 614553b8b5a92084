#pragma once

#include <QComboBox>
#include <string>
#include <vector>

#include "ui/components.h"

namespace dorventa::ui::qt {

/// A pane's drive selector: one entry per mounted volume, by mount point in
/// byte order ("/" first). `volumePicked` is the drive-picked event: raised
/// when the operator picks an entry, also the one already chosen.
class DriveCombo : public QComboBox, public ui::DriveSelector {
  Q_OBJECT

 public:
  DriveCombo(const char* object_name, QWidget* parent);

  std::string Volume() const override;
  void SelectVolumeOf(const std::string& path) override;

  /// Shows these volumes instead of the mounted ones, keeping the chosen one
  /// when it is still there.
  void SetVolumes(const std::vector<std::string>& volumes);
  const std::vector<std::string>& volumes() const { return volumes_; }

  void showPopup() override;

 signals:
  void volumePicked();

 private:
  std::vector<std::string> volumes_;
};

}  // namespace dorventa::ui::qt
