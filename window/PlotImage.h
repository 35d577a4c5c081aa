// The image control that owns the plot bitmap and shows it 1:1 from its top-left corner.
#pragma once

#include <QWidget>
#include <optional>

#include "PlotCanvas.h"

class PlotImage : public QWidget {
  Q_OBJECT

 public:
  explicit PlotImage(QWidget* parent = nullptr);

  // The bitmap's canvas; the bitmap is made white at the control's size when first used.
  PlotCanvas& Canvas();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<PlotCanvas> canvas_;
};
