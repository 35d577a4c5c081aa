#include "WindowServices.h"

#include <QCoreApplication>
#include <QMessageBox>

WindowServices DesktopServices() {
  return WindowServices{
      .now = [] { return QDateTime::currentDateTime(); },
      .show_message =
          [](QWidget* parent, const QString& text, const QString& informative) {
            QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text,
                            QMessageBox::Ok, parent);
            // Device names are shown as they are, never as markup.
            box.setTextFormat(Qt::PlainText);
            box.setInformativeText(informative);
            box.exec();
          },
      .ports = {},
  };
}
