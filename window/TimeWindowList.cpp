#include "TimeWindowList.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

constexpr int kItemHeight = 13;

class FixedHeightItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(kItemHeight);
    return size;
  }

  // The style's focus mark is a faint line inside the selection; this one is a frame in the
  // selection's text colour, plain to see on the item that has the focus.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem unmarked = option;
    unmarked.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, unmarked, index);
    if (!(option.state & QStyle::State_HasFocus)) return;
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    painter->restore();
  }
};

}  // namespace

TimeWindowList::TimeWindowList(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new FixedHeightItemDelegate(this));
  setSelectionMode(SingleSelection);
  // Per item, so the scroll bar's value is the row in view, whatever the style prefers. A wheel
  // notch scrolls at most a page, and a page here is one item.
  setVerticalScrollMode(ScrollPerItem);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TimeWindowList::SelectShown);
  // Nothing is current until the list first takes the keyboard focus; then the view makes the
  // item in view current without choosing it, so the focus shows on it and the keys step on
  // from it.
}

QItemSelectionModel::SelectionFlags TimeWindowList::selectionCommand(const QModelIndex& index,
                                                                     const QEvent*) const {
  if (!index.isValid()) return QItemSelectionModel::NoUpdate;
  return QItemSelectionModel::ClearAndSelect;
}

// The wheel and the scroll bar move the view without touching the selection.
void TimeWindowList::SelectShown(int top_row) {
  if (top_row != currentRow() || !item(top_row)->isSelected()) setCurrentRow(top_row);
}
