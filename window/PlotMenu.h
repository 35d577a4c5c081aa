// The plot's menu, opened by a right click on the plot, or by the menu key or Shift+F10 on it:
// "Speichern…" saves the sweep shown, and so does Ctrl+S anywhere in the window; the checkable
// "Jeden Sweep speichern…" saves each sweep as it ends, and while checked it names its folder
// and says when a save has failed; the checkable "Min/Max jeder Spalte" has the bus read between
// the ticks, from the next sweep on.
#pragma once

#include <QMenu>
#include <QString>

class QAction;

class PlotMenu : public QMenu {
  Q_OBJECT

 public:
  PlotMenu(QWidget* window, QWidget* plot);

  QAction* Mnu_Save;
  QAction* Mnu_SaveEvery;
  QAction* Mnu_Envelope;

  // Saving every sweep into `folder`, or not when it is empty; `failure` is why the last
  // save failed, empty while none has.
  void ShowSaveEvery(const QString& folder, const QString& failure);
};
