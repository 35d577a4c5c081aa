// The program as main runs it, with gates for the tests of how it ends. It says on stdout,
// one line each, what those tests wait for and look at:
//   "shown <class>"  a dialog or box is shown
//   "closing"        the window gets its close event
//   "opened <n>", "closed <n> on the bus thread" (or "... elsewhere")  each port it opens
//   "hung"           a gate holds the thread that reached it
//   "chosen"         a device was chosen in a port's menu
// Usage: gated_velkor CASE FOLDER, where CASE is
//   save-dialog    Ctrl+S: the save dialog
//   question       Ctrl+S onto FOLDER/taken, whose CSV the test has made: the replace question,
//                  then the save dialog for every later ask
//   folder-dialog  "Jeden Sweep speichern…": the folder dialog
//   every-sweep    every sweep saved into FOLDER
//   hung-journal   the same; from its fourth write on, the journal's writes hang
//   hung-sync      the same; from the journal's second sync on, every sync hangs
//   hung-picture   the same; the writes of a sweep's picture hang
//   choose-sim     the simulated interface chosen in COM2's menu
//   hung-check     the bus's line calls hang from the start-up search on
//   hung-read      the same from the first converter read on
// In the last two the gate opens as exit() begins, so that the bus thread goes on while the
// process ends.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QMenu>
#include <QPoint>
#include <QRadioButton>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "Gate.h"
#include "HardwareSeam.h"
#include "PortLibrary.h"
#include "PortMap.h"
#include "PosixCalls.h"
#include "Recorder.h"
#include "TForm1.h"

namespace {

// Never destroyed: the threads that wait at them may outlive exit().
fake::Gate& bus_gate = *new fake::Gate;
fake::Gate& journal_gate = *new fake::Gate;
std::mutex& said = *new std::mutex;
const std::thread::id window_thread = std::this_thread::get_id();
std::atomic<int> opens = 0;
std::atomic<int> journal_writes = 0;
std::atomic<int> syncs = 0;

void Say(const std::string& line) {
  std::lock_guard lock(said);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// A port that says when it is opened and closed, and on which thread it is closed.
class MarkedPort : public hardware::LineDevice {
 public:
  explicit MarkedPort(std::unique_ptr<hardware::LineDevice> lines)
      : lines_(std::move(lines)), number_(++opens) {
    Say("opened " + std::to_string(number_));
  }
  ~MarkedPort() override {
    Say("closed " + std::to_string(number_) +
        (std::this_thread::get_id() == window_thread ? " elsewhere" : " on the bus thread"));
  }
  void SetDtr(bool high) override { lines_->SetDtr(high); }
  void SetRts(bool high) override { lines_->SetRts(high); }
  int32_t Cts() override { return lines_->Cts(); }
  int32_t Dcd() override { return lines_->Dcd(); }

 private:
  std::unique_ptr<hardware::LineDevice> lines_;
  int number_;
};

ssize_t HangingWrite(int fd, const void* data, size_t size) {
  if (++journal_writes > 3) journal_gate.Pass();
  return hardware::RealPosixCalls().write(fd, data, size);
}

int HangingSync(int fd) {
  if (++syncs > 1) journal_gate.Pass();
  return hardware::RealPosixCalls().fdatasync(fd);
}

ssize_t HangingPictureWrite(int fd, const void* data, size_t size) {
  constexpr char kPng[] = "\x89PNG";
  if (size >= 4 && std::memcmp(data, kPng, 4) == 0) journal_gate.Pass();
  return hardware::RealPosixCalls().write(fd, data, size);
}

// Says "hung" once a thread waits at `gate`; with `open_at_exit`, registers the opening of the
// gate then, so that it runs first when exit() begins.
void SayWhenHung(fake::Gate& gate, bool open_at_exit) {
  std::thread([&gate, open_at_exit] {
    gate.WaitUntilReached();
    if (open_at_exit) std::atexit([] { bus_gate.Open(); });
    Say("hung");
  }).detach();
}

class Watcher : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<QDialog*>(watched) != nullptr) {
      Say(std::string("shown ") + watched->metaObject()->className());
    } else if (event->type() == QEvent::Close && watched->inherits("TForm1")) {
      Say("closing");
    }
    return false;
  }
};

void Trigger(TForm1& window, const char* item) {
  QAction* action = window.findChild<QAction*>(item);
  QTimer::singleShot(0, action, &QAction::trigger);
}

// As a right click on the button and a click on the item.
void ChooseSimulatedOnCom2(TForm1& window) {
  QRadioButton* button = window.findChild<QRadioButton*>("RaB_Com2");
  emit button->customContextMenuRequested(QPoint(1, 1));
  for (QAction* item : window.findChild<QMenu*>("PortMenu_COM2")->actions()) {
    if (item->text().contains("(sim)")) item->trigger();
  }
  Say("chosen");
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) return 2;
  const std::string scenario = argv[1];
  const QString folder = QString::fromLocal8Bit(argv[2]);
  WindowServices services = DesktopServices();
  services.ports.begin = [begin = services.ports.begin] {
    std::shared_ptr<hardware::PortLibrary> library = begin();
    hardware::SetDeviceOpener([](const char* mode) -> std::unique_ptr<hardware::LineDevice> {
      std::unique_ptr<hardware::LineDevice> port = hardware::OpenFromPortMap(mode);
      if (!port) return nullptr;
      return std::make_unique<MarkedPort>(
          std::make_unique<fake::GatedLines>(std::move(port), bus_gate));
    });
    return library;
  };
  services.choose_folder = [folder, desktop = services.choose_folder](QWidget* parent,
                                                                      const QString& start) {
    return folder.isEmpty() ? desktop(parent, start) : folder;
  };
  const char* item = "Mnu_SaveEvery";
  if (scenario == "save-dialog") {
    item = "Mnu_Save";
  } else if (scenario == "question") {
    item = "Mnu_Save";
    auto asked = std::make_shared<bool>(false);
    services.save_file_name = [folder, asked, desktop = services.save_file_name](
                                  QWidget* parent, const QString& suggested) {
      if (std::exchange(*asked, true)) return desktop(parent, suggested);
      return QDir(folder).filePath("taken");
    };
  } else if (scenario == "folder-dialog") {
    services.choose_folder = DesktopServices().choose_folder;
  } else if (scenario == "hung-journal") {
    journal_gate.Close();
    hardware::Posix().write = HangingWrite;
    SayWhenHung(journal_gate, false);
  } else if (scenario == "hung-sync") {
    journal_gate.Close();
    hardware::Posix().fdatasync = HangingSync;
    SayWhenHung(journal_gate, false);
  } else if (scenario == "hung-picture") {
    journal_gate.Close();
    hardware::Posix().write = HangingPictureWrite;
    SayWhenHung(journal_gate, false);
  } else if (scenario == "hung-check") {
    bus_gate.Close();
    SayWhenHung(bus_gate, true);
  } else if (scenario == "hung-read") {
    services.ports.unreached_line_calls = [first = std::make_shared<std::atomic<bool>>(true),
                                           counted = services.ports.unreached_line_calls] {
      // Called on the bus thread as each read begins.
      if (first->exchange(false)) bus_gate.Close();
      return counted();
    };
    SayWhenHung(bus_gate, true);
  } else if (scenario == "choose-sim") {
    item = nullptr;
  } else if (scenario != "every-sweep") {
    return 2;
  }
  Watcher watcher;
  return RunRecorder(argc, argv, services, [&](TForm1& window) {
    qApp->installEventFilter(&watcher);
    if (item != nullptr) {
      Trigger(window, item);
    } else {
      QTimer::singleShot(0, &window, [&window] { ChooseSimulatedOnCom2(window); });
    }
  });
}
