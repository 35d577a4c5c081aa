// Drawing on the plot bitmap: a one-pixel solid pen that copies its colour, lines that paint
// their start pixel but not their end pixel, single pixels, a white brush, and everything
// outside the bitmap clipped away. Vertical and horizontal lines, the only ones the tick draws,
// are exact: every pixel from the start up to the end, the end left out. Any other line is
// Bresenham's: one pixel for each step along its longer axis, the one nearest the ideal line,
// and half way between two the one nearer the end point. That is one line drawer's choice;
// another that breaks ties or rounds otherwise paints some pixels of a slanted line elsewhere.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QSize>
#include <cstdint>

class PlotCanvas {
 public:
  // A white bitmap of the given size.
  explicit PlotCanvas(QSize size);

  void SetPenColor(QRgb color);
  // Moves the pen without painting.
  void MoveTo(int x, int y);
  // Paints the line from the pen to (x, y), without (x, y) itself, and leaves the pen there.
  void LineTo(int x, int y);
  // Paints the one pixel (x, y) in the pen's colour; the pen stays where it is.
  void PaintPixel(int x, int y);
  // Paints columns left to right - 1 and rows top to bottom - 1 with the brush.
  void FillRect(int left, int top, int right, int bottom);

  const QImage& Bitmap() const { return bitmap_; }
  QPoint PenPos() const { return pen_pos_; }

 private:
  void Paint(int64_t x, int64_t y, QRgb color);

  QImage bitmap_;
  QRgb pen_color_;
  QRgb brush_color_;
  QPoint pen_pos_;
};
