#include "WindowServices.h"

#include <QCoreApplication>
#include <QMessageBox>

WindowServices DesktopServices() {
  return WindowServices{
      .now = [] { return QDateTime::currentDateTime(); },
      .show_message =
          [](QWidget* parent, const QString& text) {
            QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text,
                            QMessageBox::Ok, parent);
            box.exec();
          },
  };
}
