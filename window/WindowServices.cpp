#include "WindowServices.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <ctime>

int64_t BootTimeUs() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return int64_t{now.tv_sec} * 1'000'000 + now.tv_nsec / 1000;
}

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
