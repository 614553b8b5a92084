/*
 * Draws the button pictures with QPainter at fixed pixel positions. GlyphPixmap prepares a clear
 * pixmap and hands its painter to the drawing function chosen by the glyph. These functions paint
 * from back to front, so the order of their calls decides what covers what, and each sets the pen
 * and brush it needs. The coordinates are laid out for a kGlyphSize of 20 and do not scale with
 * it.
 */
#include "ui/qt/widgets/glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace dorventa::ui::qt {

namespace {

// The 16-colour palette the pictures are drawn in.
const QColor kBlack{0x00, 0x00, 0x00};
const QColor kNavy{0x00, 0x00, 0x80};
const QColor kDarkGreen{0x00, 0x80, 0x00};
const QColor kDarkRed{0x80, 0x00, 0x00};
const QColor kGrey{0x80, 0x80, 0x80};
const QColor kSilver{0xC0, 0xC0, 0xC0};
const QColor kRed{0xFF, 0x00, 0x00};
const QColor kLime{0x00, 0xFF, 0x00};
const QColor kBlue{0x00, 0x00, 0xFF};
const QColor kYellow{0xFF, 0xFF, 0x00};
const QColor kWhite{0xFF, 0xFF, 0xFF};

QPen Pen(const QColor& colour, int width) {
  return QPen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

void DrawScissors(QPainter& p) {
  // Two blades crossing at the pivot, open upwards, with black edges.
  p.setPen(Pen(kBlack, 4));
  p.drawLine(5, 1, 12, 12);
  p.drawLine(14, 1, 7, 12);
  // Two pixels wide over the black four, so that about one pixel of black stays on each side as
  // the edge.
  p.setPen(Pen(kSilver, 2));
  p.drawLine(5, 1, 12, 12);
  p.setPen(Pen(kWhite, 2));
  p.drawLine(14, 1, 7, 12);
  // The finger rings.
  p.setPen(Pen(kRed, 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRect(2, 12, 6, 6));
  p.drawEllipse(QRect(11, 12, 6, 6));
  p.setPen(Pen(kDarkRed, 1));
  p.drawEllipse(QRect(1, 11, 8, 8));
  p.drawEllipse(QRect(10, 11, 8, 8));
  // The pivot.
  p.setPen(Qt::NoPen);
  p.setBrush(kBlack);
  p.drawRect(9, 7, 2, 2);
}

void DrawRedCross(QPainter& p) {
  p.setPen(Pen(kDarkRed, 4));
  p.drawLine(5, 5, 15, 15);
  p.drawLine(15, 5, 5, 15);
  p.setPen(Pen(kRed, 3));
  p.drawLine(4, 4, 14, 14);
  p.drawLine(14, 4, 4, 14);
}

void DrawQuestionMark(QPainter& p) {
  // A blue question mark on a yellow disc.
  p.setPen(Pen(kBlack, 1));
  p.setBrush(kYellow);
  // The one-pixel outline reaches one pixel past the rectangle's size, so 19 covers pixels 0 to
  // 19; with 20 it would be cut off.
  p.drawEllipse(QRect(0, 0, 19, 19));
  p.setBrush(Qt::NoBrush);
  p.setPen(Pen(kBlue, 3));
  QPainterPath hook;
  hook.moveTo(6, 7);
  // Starts at the left (180 degrees) and sweeps 270 degrees clockwise, over the top and the right
  // to the bottom at (10, 10), where the stem goes on.
  hook.arcTo(QRectF(6, 3, 8, 7), 180, -270);
  hook.lineTo(10, 12);
  p.drawPath(hook);
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  p.drawRect(9, 14, 3, 3);
}

void DrawBlueBall(QPainter& p) {
  p.setPen(Pen(kBlack, 1));
  p.setBrush(kNavy);
  p.drawEllipse(QRect(2, 2, 16, 16));
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  p.drawEllipse(QRect(5, 4, 8, 8));
  p.setBrush(kWhite);
  p.drawRect(7, 6, 3, 2);
}

QPolygon UpArrowShape() {
  return QPolygon({QPoint(10, 1), QPoint(18, 10), QPoint(13, 10), QPoint(13, 18), QPoint(7, 18),
                   QPoint(7, 10), QPoint(2, 10)});
}

void DrawArrow(QPainter& p, bool up) {
  QPolygon shape = UpArrowShape();
  if (!up) {
    // Mirrored within rows 0 to 19: the tip at y = 1 goes to 19 - 1 = 18.
    for (QPoint& point : shape) point.setY(kGlyphSize - 1 - point.y());
  }
  p.setPen(Pen(kBlack, 1));
  p.setBrush(kDarkGreen);
  p.drawPolygon(shape);
}

void DrawGreenTick(QPainter& p) {
  const QPolygon tick({QPoint(2, 10), QPoint(7, 15), QPoint(17, 3)});
  p.setBrush(Qt::NoBrush);
  p.setPen(Pen(kDarkGreen, 4));
  // The shadow, one pixel lower, comes first so that the lime tick covers the rest.
  p.drawPolyline(tick.translated(0, 1));
  p.setPen(Pen(kLime, 3));
  p.drawPolyline(tick);
}

}  // namespace

QPixmap GlyphPixmap(Glyph glyph) {
  QPixmap pixmap(kGlyphSize, kGlyphSize);
  // A new pixmap's pixels are undefined until it is filled.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, false);
  switch (glyph) {
    case Glyph::kScissors:
      DrawScissors(p);
      break;
    case Glyph::kRedCross:
      DrawRedCross(p);
      break;
    case Glyph::kQuestionMark:
      DrawQuestionMark(p);
      break;
    case Glyph::kBlueBall:
      DrawBlueBall(p);
      break;
    case Glyph::kUpArrow:
      DrawArrow(p, true);
      break;
    case Glyph::kDownArrow:
      DrawArrow(p, false);
      break;
    case Glyph::kGreenTick:
      DrawGreenTick(p);
      break;
  }
  return pixmap;
}

}  // namespace dorventa::ui::qt
