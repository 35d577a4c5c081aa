// The image control that owns the plot bitmap and shows it 1:1 from its top-left corner, with
// a tooltip for the column under the mouse: it comes after Qt's usual pause, as every
// tooltip does, then follows the mouse from column to column at once, and goes when the mouse
// leaves the plot or the plot is cleared.
//
// The plot is also a Tab stop for the keyboard. With the focus it shows a column cursor, drawn
// over the bitmap and never into it: Left, Right, Home and End move it over the columns drawn,
// and what it says of its column is the plot's accessible description. On the newest column it
// follows the new ones; elsewhere it stays. The menu key and Shift+F10 open the plot's menu.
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

  // What the plot says: the tooltip over a column (rich text; empty for no tooltip), the
  // cursor's text at a column, and the sweep's state while there is no cursor (plain text).
  struct Texts {
    std::function<QString(int column)> tooltip;
    std::function<QString(int column)> column;
    std::function<QString()> state;
  };
  void SetTexts(Texts texts);

  // Columns 0 to `newest` are drawn; -1 while none is.
  void ColumnsDrawn(int newest);
  // The plot was cleared for a new sweep: a tooltip about the old one goes, and the cursor
  // waits for the new sweep's newest column. The form describes the new sweep once it is
  // started.
  void Cleared();
  // Says the plot's description anew, if it changed. The form calls it every few seconds;
  // a move of the cursor says it at once.
  void Describe();
  // The same, with the sweep's state as given, when it is known already.
  void DescribeState(const QString& state);

  // The cursor's column while the plot has the focus and a column is drawn.
  std::optional<int> Cursor() const;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void ShowToolTip(int column, const QPoint& global);
  void HideToolTip();
  void MoveCursor(int column);
  void OpenMenuByKey();
  void UpdateCursorAndFrame();

  std::optional<PlotCanvas> canvas_;
  Texts texts_;
  int tooltip_column_ = -1;  // the column of the tooltip on screen, or -1
  int newest_ = -1;
  int cursor_ = -1;  // -1: none yet
  bool cursor_follows_ = true;
};
