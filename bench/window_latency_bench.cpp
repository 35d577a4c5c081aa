// How late the window's thread answers an event posted from outside, as a window manager's
// "are you alive" ping is, while the real window records a one-minute sweep and while
// "Erneut prüfen" runs; and how long after its making the window is first painted. Each on
// three ports, through the real port code on a pty whose modem lines reach a simulated board
// in real time: native speed, 0.8 ms per line call, and a CH340-type adapter (writes 0.8 ms,
// its inputs shown 1.5 ms late). With the bus at once on the window's thread, as it was, and on
// the bus thread. Runs offscreen unless a platform is named.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AnalogInputs.h"
#include "Clock.h"
#include "ConverterBoard.h"
#include "FakeSystemCalls.h"
#include "LineDevice.h"
#include "MonotonicClock.h"
#include "ProcessUsage.h"
#include "Pty.h"
#include "Rig.h"
#include "TForm1.h"
#include "ThreadedExecutor.h"

namespace {

using Clk = std::chrono::steady_clock;

constexpr auto kPingEvery = std::chrono::milliseconds(5);
constexpr auto kRecording = std::chrono::seconds(8);
constexpr auto kCheck = std::chrono::milliseconds(1000);

double Ms(Clk::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// A board's wires in real time, as an adapter has them: a write takes `write_us` and changes
// the wire when it ends; a read takes `read_us` and shows the wires as they were `lag_us`
// before it began.
class AdapterWires : public hardware::LineDevice {
 public:
  AdapterWires(sim::Interface& board, int64_t lag_us, int64_t write_us, int64_t read_us)
      : board_(board), lag_us_(lag_us), write_us_(write_us), read_us_(read_us) {
    Record();
  }
  void SetDtr(bool high) override {
    Spend(write_us_);
    board_.SetDtr(high);
    Record();
  }
  void SetRts(bool high) override {
    Spend(write_us_);
    board_.SetRts(high);
    Record();
  }
  int32_t Cts() override {
    const bool high = Shown().cts;
    Spend(read_us_);
    return high ? 1 : 0;
  }
  int32_t Dcd() override {
    const bool high = Shown().dcd;
    Spend(read_us_);
    return high ? 1 : 0;
  }

 private:
  struct Inputs {
    Clk::time_point since;
    bool cts;
    bool dcd;
  };
  void Spend(int64_t us) {
    if (us > 0) monotonic_.DelayUs(static_cast<int32_t>(us));
  }
  void Record() { history_.push_back({Clk::now(), board_.Cts(), board_.Dcd()}); }
  const Inputs& Shown() {
    const Clk::time_point seen = Clk::now() - std::chrono::microseconds(lag_us_);
    while (history_.size() > 1 && history_[1].since <= seen) history_.pop_front();
    return history_.front();
  }

  sim::Interface& board_;
  int64_t lag_us_;
  int64_t write_us_;
  int64_t read_us_;
  std::deque<Inputs> history_;
  hardware::MonotonicClock monotonic_;
};

struct Port {
  const char* name;
  int64_t lag_us;
  int64_t write_us;
  int64_t read_us;
};

const Port kPorts[] = {
    {"native speed", 0, 0, 0},
    {"0.8 ms a call", 0, 800, 800},
    {"CH340 type", 1500, 800, 0},
};

// An event posted from another thread, with the moment it was posted.
class Ping : public QEvent {
 public:
  static QEvent::Type Kind() {
    static const int kind = QEvent::registerEventType();
    return static_cast<QEvent::Type>(kind);
  }
  Ping() : QEvent(Kind()), posted(Clk::now()) {}
  Clk::time_point posted;
};

class PingAnswers : public QObject {
 public:
  struct Answer {
    Clk::time_point posted;
    double late_ms;
  };
  std::vector<Answer> answers;

 protected:
  bool event(QEvent* event) override {
    if (event->type() != Ping::Kind()) return QObject::event(event);
    const auto* ping = static_cast<Ping*>(event);
    answers.push_back({ping->posted, Ms(Clk::now() - ping->posted)});
    return true;
  }
};

// Notes the first paint of the window.
class FirstPaint : public QObject {
 public:
  Clk::time_point at;
  bool seen = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen) {
      seen = true;
      at = Clk::now();
    }
    return false;
  }
};

struct Figures {
  double p50 = 0;
  double p99 = 0;
  double worst = 0;
};

Figures Of(const std::vector<PingAnswers::Answer>& answers, Clk::time_point from,
           Clk::time_point to) {
  std::vector<double> late;
  for (const auto& answer : answers) {
    if (answer.posted >= from && answer.posted < to) late.push_back(answer.late_ms);
  }
  if (late.empty()) return {};
  std::sort(late.begin(), late.end());
  return {late[late.size() / 2], late[late.size() * 99 / 100], late.back()};
}

void RunEventLoopFor(Clk::duration how_long) {
  QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(how_long),
                     [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

void Measure(const Port& port, bool threaded) {
  fake::Pty terminal;
  if (terminal.SlavePath().empty()) std::exit(1);
  setenv("HARDWARE_COM1", terminal.SlavePath().c_str(), 1);
  auto inputs = std::make_shared<sim::HeldInputs>(std::array<uint8_t, 4>{10, 20, 30, 40});
  sim::ConverterBoard board(inputs);
  AdapterWires wires(board, port.lag_us, port.write_us, port.read_us);
  fake::SystemCalls calls;
  calls.modem = true;
  calls.wires = &wires;
  fake::InstallSystemCalls(calls);
  fake::Rig rig;           // a new run of the port library, through the port map
  rig.PauseWith(nullptr);  // on the real clock

  PingAnswers pings;
  std::atomic<bool> pinging = true;
  std::thread pinger([&] {
    for (Clk::time_point next = Clk::now(); pinging; next += kPingEvery) {
      std::this_thread::sleep_until(next);
      QCoreApplication::postEvent(&pings, new Ping());
    }
  });

  WindowServices services = DesktopServices();
  auto bus = std::make_shared<ThreadedExecutor>();
  if (threaded) services.bus = bus;
  FirstPaint first_paint;
  const Clk::time_point made = Clk::now();
  auto form = std::make_unique<TForm1>(services);
  form->installEventFilter(&first_paint);
  form->show();
  // The start-up: the search, the second test and Reset.
  auto* start = form->findChild<QLabel*>("Lbl_Start");
  while (start->text() == "Start" || !first_paint.seen) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  const Clk::time_point recording = Clk::now();
  const double cpu_before = fake::CpuSeconds();
  RunEventLoopFor(kRecording);
  const double cpu_share = (fake::CpuSeconds() - cpu_before) / Ms(Clk::now() - recording) * 1000;

  auto* com1 = form->findChild<QRadioButton*>("RaB_Com1");
  const QPoint at(4, 4);
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, com1->mapToGlobal(at));
  QApplication::sendEvent(com1, &click);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (menu == nullptr) std::exit(1);
  const Clk::time_point checking = Clk::now();
  menu->actions().last()->trigger();  // "Erneut prüfen"
  menu->close();
  RunEventLoopFor(kCheck - (Clk::now() - checking));
  const Clk::time_point end = Clk::now();

  pinging = false;
  pinger.join();
  QCoreApplication::processEvents();
  form.reset();
  bus->EndOrLeaveBehind(std::chrono::hours(1), 1);  // the read it was in finishes
  fake::RestoreSystemCalls();

  const Figures while_recording = Of(pings.answers, recording, checking);
  const Figures while_checking = Of(pings.answers, checking, end);
  std::printf(
      "%-14s %-9s  recording p50 %7.1f ms  p99 %7.1f ms  worst %7.1f ms | "
      "Erneut prüfen p50 %7.1f ms  p99 %7.1f ms | first painted %6.0f ms | CPU %5.1f %%\n",
      port.name, threaded ? "thread" : "at once", while_recording.p50, while_recording.p99,
      while_recording.worst, while_checking.p50, while_checking.p99, Ms(first_paint.at - made),
      100 * cpu_share);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
  setenv("HARDWARE_COM2", "/nonexistent", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  for (const Port& port : kPorts) {
    for (const bool threaded : {false, true}) Measure(port, threaded);
  }
  return 0;
}
