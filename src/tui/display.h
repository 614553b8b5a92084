#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tui/terminal.h"

namespace dorventa::tui {

/// Something drawn on the screen: the panes, a box above them.
class Layer {
 public:
  virtual ~Layer() = default;
  virtual void Draw(Canvas& canvas) = 0;
};

/// The terminal and the layers on it, bottom first. A modal box pushes itself
/// while it runs, so that every redraw (a resize, a key) shows what lies below
/// it too.
class Display {
 public:
  explicit Display(Terminal& terminal) : terminal_(terminal) {}

  Terminal& terminal() { return terminal_; }
  const Terminal& terminal() const { return terminal_; }
  /// Draws every layer, bottom first, and shows the result.
  void Render();
  /// Renders, then waits for the next key.
  Key NextKey();

  /// A layer on the display for as long as the scope lives.
  class Scope {
   public:
    Scope(Display& display, Layer& layer);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Display& display_;
    Layer& layer_;
  };

 private:
  Terminal& terminal_;
  std::vector<Layer*> layers_;
};

/// A rectangle of cells.
struct Rect {
  int top = 0;
  int left = 0;
  int height = 0;
  int width = 0;
  bool Contains(int row, int column) const {
    return row >= top && row < top + height && column >= left && column < left + width;
  }
};

/// A box of `height` x `width` in the middle of the canvas, made smaller where
/// the canvas is.
Rect CentredBox(const Canvas& canvas, int height, int width);

/// Blanks the box and draws its frame with `title` in its top line.
void DrawBox(Canvas& canvas, const Rect& box, std::string_view title);

/// Writes `utf8` into `width` cells from `row`, `column`: clipped, and padded
/// with blanks in `style`.
void PutPadded(Canvas& canvas, int row, int column, int width, std::string_view utf8, Style style);

/// A button of a box, where it was last drawn, for clicks.
struct ButtonSpot {
  int row = 0;
  int column = 0;
  int width = 0;
  int id = 0;
};

/// Draws "[ text ]" at `row`, `column` and records where; returns its width.
int DrawButton(Canvas& canvas, int row, int column, std::string_view text, bool focus, int id,
               std::vector<ButtonSpot>& spots);
/// The id of the button a click at `row`, `column` hit, or -1.
int ButtonAt(const std::vector<ButtonSpot>& spots, int row, int column);

/// Breaks `utf8` into lines of at most `width` columns, at blanks where it can.
std::vector<std::string> Wrap(std::string_view utf8, std::size_t width);

}  // namespace dorventa::tui
