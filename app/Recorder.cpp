#include "Recorder.h"

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "QtGermanTexts.h"
#include "SignalWatcher.h"
#include "SweepSaving.h"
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

// How long the program waits at its end for the bus job that is running, a read or a check,
// counted from the close, as the saver's 5 s are.
constexpr std::chrono::milliseconds kBusEndsWithin(3000);

QtMessageHandler qt_handler = nullptr;  // the one installed before, Qt's own
std::vector<HeldMessage> held;

// What an exit() from inside finds while the recorder runs; both null before and after.
ThreadedExecutor* running_bus = nullptr;
TForm1* running_window = nullptr;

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

// Qt's X11 plugin calls exit(1) when the display goes. The static destructors would then run
// while the bus thread and the saver's thread go on; instead the user is told at once, the
// running journal is synced within the saves' bound and the bus thread gets its own to end its
// job and close the port, both counted from here as from a close, and the process ends before
// the destructors. Those of what exists when this is registered would run only after it, so
// never; the port library, RunRecorder's own, is not a static and stays.
void EndAtExit() {
  if (running_bus == nullptr) return;  // the program's own end, or no bus thread yet
  const auto lost_at = std::chrono::steady_clock::now();
  std::fprintf(stderr,
               "velkor: the display has gone; ending at once, the running sweep's CSV as far as "
               "it was written\n");
  running_bus->Close();
  if (TForm1* window = running_window) {
    // On a disk that hangs the sync may never return: it gets a thread of its own, left
    // behind at the bound.
    auto synced = std::make_shared<std::promise<void>>();
    const std::future<void> done = synced->get_future();
    std::thread([window, synced] {
      window->SyncJournal();
      synced->set_value();
    }).detach();
    if (done.wait_until(lost_at + kSavesEndWithin) != std::future_status::ready) {
      std::fprintf(stderr,
                   "velkor: the running sweep's CSV was still being synced %lld s after the "
                   "display had gone; ending without it\n",
                   static_cast<long long>(kSavesEndWithin.count()));
    }
  }
  running_bus->EndOrLeaveBehind(kBusEndsWithin, EXIT_FAILURE);
  std::fflush(nullptr);
  std::_Exit(EXIT_FAILURE);
}

}  // namespace

int RunRecorder(int& argc, char* argv[], WindowServices services,
                const std::function<void(TForm1&)>& shown) {
  qt_handler = qInstallMessageHandler(HoldPlatformMessages);
  QApplication app(argc, argv);
  SendHeldMessages();
  const std::unique_ptr<QTranslator> qt_in_german = InstallQtGermanTexts();
  QGuiApplication::setDesktopFileName("velkor");  // the desktop entry's icon and name
  // Outlives the bus thread and the window's saves; exit() does not unwind it, so the bus
  // thread can go on using it while the exit handler waits for it.
  const std::shared_ptr<hardware::PortLibrary> ports = services.ports.begin();
  // Its grid keeps the time of the boot-time clock, the services' sweep clock.
  auto bus = std::make_shared<ThreadedExecutor>(std::make_shared<BootTimeClock>(),
                                                services.ports.close_ports);
  running_bus = bus.get();
  std::atexit(EndAtExit);
  services.bus = bus;
  TForm1 Form1(services);
  running_window = &Form1;
  const SignalWatcher ending([&Form1] { CloseEverything(&Form1); });
  Form1.show();
  if (shown) shown(Form1);
  const int status = app.exec();
  running_window = nullptr;
  running_bus = nullptr;
  const bool saves_ended = Form1.SavesEnded();
  bus->EndOrLeaveBehind(kBusEndsWithin, saves_ended ? status : EXIT_FAILURE);
  if (!saves_ended) {
    // ~SweepSaver would wait for that save once more.
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
  }
  return status;
}
