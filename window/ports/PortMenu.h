// The port buttons' menus and tooltips. A right-click, the context-menu key or Shift+F10 on a
// port button opens a menu of the serial devices present; choosing one maps the port to it
// and tests the port. Each button's tooltip is the port's state.
#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>

#include "PortServices.h"
#include "PortStatus.h"

class QAction;
class QMenu;
class QRadioButton;

class PortMenu : public QObject {
  Q_OBJECT

 public:
  // `test` makes COM<port> the port in use and tests it once: checks an unchecked button,
  // whose handler tests it, and tests the checked one anew.
  PortMenu(QRadioButton* com1, QRadioButton* com2, const PortServices& ports,
           const PortStatus& status, std::function<void(int port)> test);

  // Opens COM<port>'s menu at `global`, without waiting for a choice.
  void Popup(int port, QPoint global);
  // Shows the ports' states now: in both tooltips, the one on screen too, and at the top of
  // a menu that is open.
  void UpdateStates();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QRadioButton* Button(int port) const;
  QMenu* MakeMenu(int port);
  void AddStateItems(QMenu* menu, int port, QAction* before);
  void UpdateToolTips();
  void Choose(int port, const QString& device);
  void AskAndChoose(int port);

  QRadioButton* com1_;
  QRadioButton* com2_;
  const PortServices& ports_;
  const PortStatus& status_;
  std::function<void(int port)> test_;
  // The menu that is open, its port and its state items.
  QPointer<QMenu> open_menu_;
  int open_menu_port_ = 0;
  QList<QAction*> state_items_;
};
