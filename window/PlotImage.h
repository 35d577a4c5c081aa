// The image control that owns the plot bitmap and shows it 1:1 from its top-left corner, with
// a tooltip for the column under the mouse: it comes after Qt's usual pause, as every
// tooltip does, then follows the mouse from column to column at once, and goes when the mouse
// leaves the plot or the plot is cleared.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "PlotCanvas.h"

class PlotImage : public QWidget {
  Q_OBJECT

 public:
  explicit PlotImage(QWidget* parent = nullptr);

  // The bitmap's canvas; the bitmap is made white at the control's size when first used.
  PlotCanvas& Canvas();
  // What the tooltip says over a column; empty for no tooltip.
  void SetToolTipText(std::function<QString(int column)> text);
  // The plot was cleared for a new sweep: a tooltip about the old one goes.
  void Cleared();

 protected:
  bool event(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void ShowToolTip(int column, const QPoint& global);
  void HideToolTip();

  std::optional<PlotCanvas> canvas_;
  std::function<QString(int column)> tooltip_text_;
  int tooltip_column_ = -1;  // the column of the tooltip on screen, or -1
};
