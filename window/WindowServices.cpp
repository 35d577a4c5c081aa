#include "WindowServices.h"

#include <QCoreApplication>
#include <QLabel>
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
            // The box gives its informative text no format of its own; it would guess markup.
            if (auto* label = box.findChild<QLabel*>("qt_msgbox_informativelabel")) {
              label->setTextFormat(Qt::PlainText);
            }
            box.exec();
          },
      .ports = {},
  };
}
