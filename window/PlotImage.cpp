#include "PlotImage.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QToolTip>
#include <algorithm>
#include <utility>

namespace {

const char kAccessibleName[] = "Verlauf der vier Kanäle";

}  // namespace

PlotImage::PlotImage(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(kAccessibleName);
  // The menu key arrives as a context-menu event; Shift+F10 does not on X11.
  auto* shift_f10 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
  shift_f10->setContext(Qt::WidgetShortcut);
  connect(shift_f10, &QShortcut::activated, this, &PlotImage::OpenMenuByKey);
}

PlotCanvas& PlotImage::Canvas() {
  if (!canvas_) canvas_.emplace(size());
  return *canvas_;
}

void PlotImage::SetTexts(Texts texts) {
  texts_ = std::move(texts);
}

void PlotImage::ColumnsDrawn(int newest) {
  newest_ = newest;
  if (!cursor_follows_ || newest_ < 0 || cursor_ == newest_) return;
  update(cursor_ - 1, 0, 3, height());
  cursor_ = newest_;
  update(cursor_ - 1, 0, 3, height());
}

void PlotImage::Cleared() {
  HideToolTip();
  newest_ = -1;
  cursor_ = -1;
  cursor_follows_ = true;
}

std::optional<int> PlotImage::Cursor() const {
  if (!hasFocus() || cursor_ < 0) return std::nullopt;
  return cursor_;
}

void PlotImage::Describe() {
  DescribeState(Cursor() || !texts_.state ? QString() : texts_.state());
}

void PlotImage::DescribeState(const QString& state) {
  const std::optional<int> cursor = Cursor();
  const QString text = cursor && texts_.column ? texts_.column(*cursor) : state;
  if (text == accessibleDescription()) return;
  setAccessibleDescription(text);
}

// Qt sends this once the mouse has rested, and only to the active window.
bool PlotImage::event(QEvent* event) {
  if (event->type() == QEvent::ContextMenu &&
      static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
    OpenMenuByKey();
    return true;
  }
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  ShowToolTip(help->pos().x(), help->globalPos());
  return true;
}

// The menu opens at the cursor's column, or at the plot's left edge.
void PlotImage::OpenMenuByKey() {
  emit customContextMenuRequested(QPoint(std::max(cursor_, 0), height() / 2));
}

void PlotImage::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() & ~Qt::KeypadModifier) {
    QWidget::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Left:
      MoveCursor(cursor_ - 1);
      break;
    case Qt::Key_Right:
      MoveCursor(cursor_ + 1);
      break;
    case Qt::Key_Home:
      MoveCursor(0);
      break;
    case Qt::Key_End:
      MoveCursor(newest_);
      break;
    default:
      QWidget::keyPressEvent(event);
  }
}

void PlotImage::MoveCursor(int column) {
  if (newest_ < 0) return;
  const int old = cursor_;
  cursor_ = std::clamp(column, 0, newest_);
  cursor_follows_ = cursor_ == newest_;
  update(old - 1, 0, 3, height());
  update(cursor_ - 1, 0, 3, height());
  Describe();
}

void PlotImage::focusInEvent(QFocusEvent* event) {
  cursor_ = newest_;
  cursor_follows_ = true;
  UpdateCursorAndFrame();
  QWidget::focusInEvent(event);
}

void PlotImage::focusOutEvent(QFocusEvent* event) {
  UpdateCursorAndFrame();
  QWidget::focusOutEvent(event);
}

// The focus frame lies around the plot, outside it: the form draws it.
void PlotImage::UpdateCursorAndFrame() {
  update();
  if (parentWidget() != nullptr) parentWidget()->update(geometry().adjusted(-3, -3, 3, 3));
  Describe();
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
  const QString text = texts_.tooltip ? texts_.tooltip(column) : QString();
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

// The cursor frames its column with a line on each side and marks it in rows 0 and 257, which
// the plot never draws; the column itself stays as drawn.
void PlotImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), Canvas().Bitmap());
  const std::optional<int> cursor = Cursor();
  if (!cursor) return;
  QColor mark = palette().color(QPalette::Highlight);
  painter.fillRect(*cursor, 0, 1, 1, mark);
  painter.fillRect(*cursor, height() - 1, 1, 1, mark);
  mark.setAlpha(160);
  painter.fillRect(*cursor - 1, 0, 1, height(), mark);
  painter.fillRect(*cursor + 1, 0, 1, height(), mark);
}
