// The recorder's program entry: no options of its own; it ends when the window is closed.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "TForm1.h"

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

int main(int argc, char* argv[]) {
  // Without a display Qt would abort with a long plugin report; say plainly what is missing.
  if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet("QT_QPA_PLATFORM")) {
    std::fputs(
        "velkor: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); "
        "start it inside a desktop session\n",
        stderr);
    return EXIT_FAILURE;
  }
  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName("velkor");  // the desktop entry's icon and name
  TForm1 Form1;
  Form1.show();
  return app.exec();
}
