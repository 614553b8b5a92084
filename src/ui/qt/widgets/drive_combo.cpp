#include "ui/qt/widgets/drive_combo.h"

#include <QAbstractItemView>
#include <QSignalBlocker>

#include "platform/volumes.h"

namespace dorventa::ui::qt {

namespace {

QByteArray Bytes(const std::string& text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

DriveCombo::DriveCombo(const char* object_name, QWidget* parent) : QComboBox(parent) {
  setObjectName(QString::fromLatin1(object_name));
  setEditable(false);
  SetVolumes(platform::MountedVolumes());
  connect(this, &QComboBox::activated, this, [this](int) { emit volumePicked(); });
  // The box is narrow: the bubble help shows the whole mount point.
  connect(this, &QComboBox::currentIndexChanged, this, [this](int) { setToolTip(currentText()); });
}

std::string DriveCombo::Volume() const {
  const int index = currentIndex();
  if (index < 0) return "/";
  return itemData(index).toByteArray().toStdString();
}

void DriveCombo::SelectVolumeOf(const std::string& path) {
  const int index = findData(Bytes(platform::VolumeOf(volumes_, path)));
  // A volume that is not in the list leaves the selection as it was.
  if (index >= 0) setCurrentIndex(index);
}

void DriveCombo::SetVolumes(const std::vector<std::string>& volumes) {
  const QSignalBlocker quiet(this);
  const std::string chosen = count() > 0 ? Volume() : std::string("/");
  volumes_ = volumes;
  clear();
  for (const std::string& volume : volumes_) {
    const QString text = QString::fromUtf8(volume.data(), static_cast<qsizetype>(volume.size()));
    addItem(text, Bytes(volume));
    setItemData(count() - 1, text, Qt::ToolTipRole);
  }
  const int index = findData(Bytes(chosen));
  setCurrentIndex(index >= 0 ? index : 0);
  setToolTip(currentText());
}

void DriveCombo::showPopup() {
  // Volumes come and go while the program runs: list those mounted now.
  SetVolumes(platform::MountedVolumes());
  // The list is wider than the narrow box when the mount points are long.
  view()->setMinimumWidth(view()->sizeHintForColumn(0) + 24);
  QComboBox::showPopup();
}

}  // namespace dorventa::ui::qt
