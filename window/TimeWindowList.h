// The time-window list: one item high, and the item it shows is the item that counts, however
// the user steps it (wheel, scroll arrows, click, keys): stepping selects the item it brings
// into view, and the window Reset takes is the one in view.
#pragma once

#include <QListWidget>

class TimeWindowList : public QListWidget {
  Q_OBJECT

 public:
  explicit TimeWindowList(QWidget* parent = nullptr);

 protected:
  // Every command selects the item it lands on; none deselects it.
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;

 private:
  void SelectShown(int top_row);
};
