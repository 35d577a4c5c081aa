#include "PlotImage.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <utility>

PlotImage::PlotImage(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
}

PlotCanvas& PlotImage::Canvas() {
  if (!canvas_) canvas_.emplace(size());
  return *canvas_;
}

void PlotImage::SetToolTipText(std::function<QString(int column)> text) {
  tooltip_text_ = std::move(text);
}

void PlotImage::Cleared() {
  HideToolTip();
}

// Qt sends this once the mouse has rested, and only to the active window.
bool PlotImage::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  ShowToolTip(help->pos().x(), help->globalPos());
  return true;
}

void PlotImage::mouseMoveEvent(QMouseEvent* event) {
  const int column = event->position().toPoint().x();
  if (tooltip_column_ >= 0 && column != tooltip_column_ && QToolTip::isVisible()) {
    ShowToolTip(column, event->globalPosition().toPoint());
  }
  QWidget::mouseMoveEvent(event);
}

void PlotImage::leaveEvent(QEvent* event) {
  HideToolTip();
  QWidget::leaveEvent(event);
}

void PlotImage::ShowToolTip(int column, const QPoint& global) {
  const QString text = tooltip_text_ ? tooltip_text_(column) : QString();
  if (text.isEmpty()) {
    HideToolTip();
    return;
  }
  QToolTip::showText(global, text, this);
  tooltip_column_ = column;
}

void PlotImage::HideToolTip() {
  if (tooltip_column_ < 0) return;
  tooltip_column_ = -1;
  QToolTip::hideText();
}

void PlotImage::paintEvent(QPaintEvent*) {
  if (!canvas_) return;
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), canvas_->Bitmap());
}
