/*
 * Draws a stack of layers from the bottom up, so that what a later layer draws covers what lies
 * below it, and supplies the pieces a box is built from: frame, padded text, buttons and wrapped
 * lines. NextKey renders before it waits, so a changed layer shows at the next wait without a call
 * to Render. A Scope keeps references, so both the display and the layer must outlive it.
 */
#include "tui/display.h"

#include <algorithm>

#include "tui/text.h"

namespace dorventa::tui {

void Display::Render() {
  terminal_.Clear();
  // Hidden before the layers draw, so the cursor shows only if one of them asks for it in this
  // pass.
  terminal_.HideCursor();
  for (Layer* layer : layers_) layer->Draw(terminal_);
  terminal_.Present();
}

Key Display::NextKey() {
  Render();
  return terminal_.Next();
}

Display::Scope::Scope(Display& display, Layer& layer) : display_(display), layer_(layer) {
  display_.layers_.push_back(&layer_);
}

Display::Scope::~Scope() {
  auto& layers = display_.layers_;
  // Removal goes by address and not from the top, so scopes may end in another order than they
  // began.
  layers.erase(std::remove(layers.begin(), layers.end(), &layer_), layers.end());
}

Rect CentredBox(const Canvas& canvas, int height, int width) {
  Rect box;
  box.height = std::max(3, std::min(height, canvas.rows()));
  box.width = std::max(10, std::min(width, canvas.columns()));
  box.top = std::max(0, (canvas.rows() - box.height) / 2);
  box.left = std::max(0, (canvas.columns() - box.width) / 2);
  return box;
}

void PutPadded(Canvas& canvas, int row, int column, int width, std::string_view utf8, Style style) {
  if (width <= 0) return;
  canvas.Put(row, column, Pad(utf8, static_cast<std::size_t>(width)), style);
}

void DrawBox(Canvas& canvas, const Rect& box, std::string_view title) {
  const auto inner = static_cast<std::size_t>(std::max(0, box.width - 2));
  std::string line;
  for (std::size_t i = 0; i < inner; ++i) line += "\u2500";
  canvas.Put(box.top, box.left, "\u250C" + line + "\u2510", Style::kBox);
  for (int r = box.top + 1; r < box.top + box.height - 1; ++r) {
    canvas.Put(r, box.left, "\u2502", Style::kBox);
    canvas.Put(r, box.left + 1, std::string(inner, ' '), Style::kBox);
    canvas.Put(r, box.left + box.width - 1, "\u2502", Style::kBox);
  }
  canvas.Put(box.top + box.height - 1, box.left, "\u2514" + line + "\u2518", Style::kBox);
  // The title keeps two columns free on each side, one of them the frame line, the other its
  // blank.
  if (!title.empty() && inner > 4) {
    const std::string shown = " " + Clip(title, inner - 4) + " ";
    canvas.Put(box.top, box.left + 2, shown, Style::kBoxTitle);
  }
}

int DrawButton(Canvas& canvas, int row, int column, std::string_view text, bool focus, int id,
               std::vector<ButtonSpot>& spots) {
  const std::string shown = "[ " + std::string(text) + " ]";
  const int width = static_cast<int>(Width(shown));
  canvas.Put(row, column, shown, focus ? Style::kButtonFocus : Style::kButton);
  spots.push_back({row, column, width, id});
  return width;
}

// The first match wins and DrawButton only appends, so a caller that redraws its buttons has to
// empty `spots` first.
int ButtonAt(const std::vector<ButtonSpot>& spots, int row, int column) {
  for (const ButtonSpot& spot : spots) {
    if (row == spot.row && column >= spot.column && column < spot.column + spot.width) {
      return spot.id;
    }
  }
  return -1;
}

std::vector<std::string> Wrap(std::string_view utf8, std::size_t width) {
  std::vector<std::string> lines;
  if (width == 0) return lines;
  std::string_view rest = utf8;
  while (Width(rest) > width) {
    std::string_view head = FitStart(rest, width);
    // Cuts at the last blank of the part that fits: "one two three" at width 9 fits "one two t",
    // which gives "one two" and then "three". Without a blank the word itself is split.
    const std::size_t blank = head.rfind(' ');
    if (blank != std::string_view::npos && blank > 0) head = head.substr(0, blank);
    if (head.empty()) head = FitStart(rest, std::max<std::size_t>(width, 1));
    if (head.empty()) break;  // a character wider than the line
    lines.emplace_back(head);
    rest.remove_prefix(head.size());
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
  lines.emplace_back(rest);
  return lines;
}

}  // namespace dorventa::tui
