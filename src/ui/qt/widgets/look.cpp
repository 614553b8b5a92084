/*
 * Supplies the forms' fonts, colours and window frame, and converts positions counted from the
 * bottom-left corner into Qt's top-left coordinates. SetUpForm puts font and palette on the form
 * itself, from where its child widgets inherit them. Controls are converted against the client
 * height, windows against the primary screen and their outer size. Nothing is remembered between
 * calls.
 */
#include "ui/qt/widgets/look.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace dorventa::ui::qt {

QFont HelvFont(int point_size) {
  // Helvetica maps to the system's nearest sans-serif face (Nimbus Sans, with
  // Helvetica's metrics, where it is installed).
  QFont font(QStringLiteral("Helvetica"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(point_size);
  return font;
}

QFont SystemVioFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(10);
  // A QFont is only a request; QFontInfo tells which face was really matched.
  if (QFontInfo(font).fixedPitch()) return font;
  // Platforms without a theme answer with the general font: ask for the
  // system's monospace face instead.
  for (const char* family : {"monospace", "DejaVu Sans Mono", "Liberation Mono", "Courier"}) {
    QFont fixed(QString::fromLatin1(family));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    fixed.setPointSize(10);
    if (QFontInfo(fixed).fixedPitch()) return fixed;
  }
  // No candidate proved to be fixed-pitch: the system font goes back with the wish attached, and
  // may still be proportional.
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  return font;
}

void FitTextToWidth(QLabel& label) {
  QFont font = label.font();
  // The label needs its final geometry before this call, since the width is read here.
  const int available = label.contentsRect().width();
  // The first stretch that fits wins, 70 being the floor: text 110 wide in a label of 100 ends at
  // about 90.
  for (int stretch = 100; stretch >= 70; stretch -= 2) {
    font.setStretch(stretch);
    if (QFontMetrics(font).horizontalAdvance(label.text()) <= available) break;
  }
  // A label whose text fits gets no font of its own and goes on inheriting the form's.
  if (font.stretch() != 100) label.setFont(font);
}

QRect FromBottomLeft(int client_height, int x, int y, int width, int height) {
  // In a client area 200 high, a control 25 high at y = 10 gets its top at 200 - 10 - 25 = 165.
  return QRect(x, client_height - y - height, width, height);
}

void PlaceControl(QWidget& control, int client_height, int x, int y, int width, int height) {
  control.setGeometry(FromBottomLeft(client_height, x, y, width, height));
}

void SetUpForm(QWidget& form, const char* object_name, const QString& caption, QSize client) {
  form.setObjectName(QString::fromLatin1(object_name));
  form.setWindowTitle(caption);
  const Qt::WindowType type = form.windowType() == Qt::Dialog ? Qt::Dialog : Qt::Window;
  // This replaces all flags, hence the type is passed again; it also hides a visible window, so it
  // belongs before showing.
  form.setWindowFlags(type | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                      Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                      Qt::WindowCloseButtonHint);
  form.setFixedSize(client);
  QPalette palette = form.palette();
  palette.setColor(QPalette::Window, kWindowGrey);
  palette.setColor(QPalette::Button, kWindowGrey);
  palette.setColor(QPalette::Base, Qt::white);
  // Setting a colour without a group would change the disabled one too.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::WindowText, Qt::black);
    palette.setColor(group, QPalette::ButtonText, Qt::black);
    palette.setColor(group, QPalette::Text, Qt::black);
  }
  // Disabled buttons show their caption greyed out.
  const QColor disabled(0x80, 0x80, 0x80);
  palette.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
  palette.setColor(QPalette::Disabled, QPalette::Text, disabled);
  form.setPalette(palette);
  form.setAutoFillBackground(true);
  form.setFont(HelvFont());
}

namespace {

QRect ScreenGeometry() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

QPoint ScreenPositionFromBottomLeft(QPoint bottom_left, QSize outer) {
  // The screen's own origin is added below, as it need not be (0, 0) on a desktop of several
  // screens.
  const QRect screen = ScreenGeometry();
  return {screen.left() + bottom_left.x(),
          screen.top() + screen.height() - bottom_left.y() - outer.height()};
}

QPoint CentredScreenPosition(QSize outer) {
  const QRect screen = ScreenGeometry();
  return {screen.left() + (screen.width() - outer.width()) / 2,
          screen.top() + (screen.height() - outer.height()) / 2};
}

}  // namespace dorventa::ui::qt
