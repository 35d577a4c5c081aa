#include "PlotImage.h"

#include <QPainter>

PlotImage::PlotImage(QWidget* parent) : QWidget(parent) {}

PlotCanvas& PlotImage::Canvas() {
  if (!canvas_) canvas_.emplace(size());
  return *canvas_;
}

void PlotImage::paintEvent(QPaintEvent*) {
  if (!canvas_) return;
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), canvas_->Bitmap());
}
