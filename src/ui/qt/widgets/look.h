#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

class QLabel;
class QWidget;

// The look shared by every window: colours, fonts, and the placement of controls
// and windows, which the forms give with the origin at the bottom-left corner
// and y growing upwards.
namespace dorventa::ui::qt {

/// The window background and the button face.
inline const QColor kWindowGrey{0xCC, 0xCC, 0xCC};
/// The description lists' background.
inline const QColor kDescriptionYellow{0xFF, 0xFF, 0x00};
/// The question's text colour in the confirmation box.
inline const QColor kQuestionRed{0xFF, 0x00, 0x00};

/// The proportional font of the forms ("Helv") at `point_size`.
QFont HelvFont(int point_size = 8);
/// The fixed-pitch font of the description lists ("System VIO" 10 point).
QFont SystemVioFont();

/// Narrows the label's font (keeping its point size) when its text is wider
/// than the label, so that a line of a form is never cut.
void FitTextToWidth(QLabel& label);

/// The rectangle, in the parent's top-left coordinates, of a control placed at
/// `x`, `y` from the bottom-left corner of a client area `client_height` high.
QRect FromBottomLeft(int client_height, int x, int y, int width, int height);

/// Places a control by its bottom-left corner (see FromBottomLeft).
void PlaceControl(QWidget& control, int client_height, int x, int y, int width, int height);

/// Sets up a top-level form: fixed client size, caption, grey background and the
/// Helv font for every text; a dialog border with title bar, system menu and
/// minimise button, but no maximise button.
void SetUpForm(QWidget& form, const char* object_name, const QString& caption, QSize client);

/// The screen position of a window's frame whose outer size is `outer` and whose
/// bottom-left corner lies at `bottom_left` from the screen's bottom-left corner.
QPoint ScreenPositionFromBottomLeft(QPoint bottom_left, QSize outer);

/// The screen position that centres a window of outer size `outer` on the screen.
QPoint CentredScreenPosition(QSize outer);

}  // namespace dorventa::ui::qt
