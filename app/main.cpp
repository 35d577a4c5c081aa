// The recorder's program entry: no options of its own; it ends when the window is closed, or
// by a signal that closes it.
#include <QApplication>
#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QtGermanTexts.h"
#include "SignalWatcher.h"
#include "TForm1.h"
#include "ThreadedExecutor.h"

namespace {

// While the application object is made, Qt's platform plugin reports a display it cannot
// reach in several lines, advises reinstalling, and aborts. Those lines are held back here. If
// Qt gives up on them, the user gets one line that names the display and says what to do, and
// the program ends with a failure instead of an abort; if Qt starts, they go out as they came.
struct HeldMessage {
  QtMsgType type;
  std::string category;
  std::string file;
  std::string function;
  int line;
  QString text;
};

// How long the program waits at its end for the bus job that is running, a read or a check.
constexpr std::chrono::milliseconds kBusEndsWithin(3000);

QtMessageHandler qt_handler = nullptr;  // the one installed before, Qt's own
std::vector<HeldMessage> held;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string NoPlatformLine() {
  const std::string x11 = Env("DISPLAY");
  const std::string wayland = Env("WAYLAND_DISPLAY");
  if (x11.empty() && wayland.empty()) {
    return "velkor: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); "
           "start it inside a desktop session";
  }
  const std::string variable = x11.empty() ? "WAYLAND_DISPLAY" : "DISPLAY";
  return "velkor: cannot reach the display " + (x11.empty() ? wayland : x11) + " (" + variable +
         "); start velkor inside a running desktop session, or set " + variable +
         " to a display that is running and lets you in";
}

void HoldPlatformMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg && !held.empty()) {
    std::fprintf(stderr, "%s\n", NoPlatformLine().c_str());
    // Qt is half made: end at once, without running its static destructors.
    std::_Exit(EXIT_FAILURE);
  }
  const QByteArray category(context.category == nullptr ? "" : context.category);
  if (!category.startsWith("qt.qpa.")) {
    qt_handler(type, context, text);
    return;
  }
  held.push_back(
      HeldMessage{type, category.toStdString(), context.file == nullptr ? "" : context.file,
                  context.function == nullptr ? "" : context.function, context.line, text});
}

void SendHeldMessages() {
  qInstallMessageHandler(qt_handler);
  for (const HeldMessage& message : std::exchange(held, {})) {
    const QMessageLogContext context(message.file.c_str(), message.line, message.function.c_str(),
                                     message.category.c_str());
    qt_handler(message.type, context, message.text);
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  qt_handler = qInstallMessageHandler(HoldPlatformMessages);
  QApplication app(argc, argv);
  SendHeldMessages();
  const std::unique_ptr<QTranslator> qt_in_german = InstallQtGermanTexts();
  QGuiApplication::setDesktopFileName("velkor");  // the desktop entry's icon and name
  WindowServices services = DesktopServices();
  auto bus = std::make_shared<ThreadedExecutor>(services.ports.close_ports);
  services.bus = bus;
  TForm1 Form1(services);
  const SignalWatcher ending([&Form1] { CloseEverything(&Form1); });
  Form1.show();
  const int status = app.exec();
  bus->EndOrLeaveBehind(kBusEndsWithin, status);
  return status;
}
