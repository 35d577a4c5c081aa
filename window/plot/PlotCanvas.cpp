#include "PlotCanvas.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "PlotColors.h"

PlotCanvas::PlotCanvas(QSize size)
    : bitmap_(size, QImage::Format_RGB32),
      pen_color_(clBlack),
      brush_color_(clWhite),
      pen_pos_(0, 0) {
  bitmap_.fill(brush_color_);
}

void PlotCanvas::SetPenColor(QRgb color) {
  pen_color_ = color;
}

void PlotCanvas::MoveTo(int x, int y) {
  pen_pos_ = QPoint(x, y);
}

void PlotCanvas::LineTo(int x, int y) {
  // Bresenham over all eight octants; 64-bit steps so no pair of ints can overflow.
  int64_t cx = pen_pos_.x();
  int64_t cy = pen_pos_.y();
  const int64_t dx = std::llabs(x - cx);
  const int64_t dy = -std::llabs(y - cy);
  const int64_t step_x = cx < x ? 1 : -1;
  const int64_t step_y = cy < y ? 1 : -1;
  int64_t error = dx + dy;
  while (cx != x || cy != y) {
    Paint(cx, cy, pen_color_);
    const int64_t twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      cx += step_x;
    }
    if (twice <= dx) {
      error += dx;
      cy += step_y;
    }
  }
  pen_pos_ = QPoint(x, y);
}

void PlotCanvas::PaintPixel(int x, int y) {
  Paint(x, y, pen_color_);
}

void PlotCanvas::FillRect(int left, int top, int right, int bottom) {
  const int x0 = std::max(left, 0);
  const int y0 = std::max(top, 0);
  const int x1 = std::min(right, bitmap_.width());
  const int y1 = std::min(bottom, bitmap_.height());
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) bitmap_.setPixel(x, y, brush_color_);
  }
}

void PlotCanvas::Paint(int64_t x, int64_t y, QRgb color) {
  if (x < 0 || y < 0 || x >= bitmap_.width() || y >= bitmap_.height()) return;
  bitmap_.setPixel(static_cast<int>(x), static_cast<int>(y), color);
}
