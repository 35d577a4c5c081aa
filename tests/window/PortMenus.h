// The port buttons' menus and tooltips as a test reaches them: the right-click the mouse
// sends (the real mouse and keys are tried under Xvfb), the items by their texts, and the
// tooltip as its user reads it.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

namespace windowtest {

inline QRadioButton* PortButton(QWidget& form, int port) {
  return form.findChild<QRadioButton*>(port == 1 ? "RaB_Com1" : "RaB_Com2");
}

// Shows the window and right-clicks the port's button; the menu that opened.
inline QMenu* OpenPortMenu(QWidget& form, int port) {
  form.show();
  QRadioButton* button = PortButton(form, port);
  const QPoint at(4, 4);
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, button->mapToGlobal(at));
  QApplication::sendEvent(button, &click);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  EXPECT_NE(menu, nullptr);
  return menu;
}

inline QStringList ItemTexts(const QMenu& menu) {
  QStringList texts;
  for (const QAction* item : menu.actions()) texts << item->text();
  return texts;
}

inline QAction* Item(const QMenu& menu, const QString& text) {
  for (QAction* item : menu.actions()) {
    if (item->text() == text) return item;
  }
  ADD_FAILURE() << "no item " << text.toStdString() << " in "
                << ItemTexts(menu).join(" | ").toStdString();
  return nullptr;
}

// Long lines are broken and go on indented; here they are joined again.
inline QString PlainToolTip(QRadioButton* button) {
  QTextDocument shown;
  shown.setHtml(button->toolTip());
  return shown.toPlainText().replace("\n    ", " ");
}

}  // namespace windowtest
