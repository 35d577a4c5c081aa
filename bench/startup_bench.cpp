// The program's start-up with the interface on COM1 (the simulated one), each run a fresh
// process started as main starts it, beside a bare Qt window's, on the same display in one
// run: the time from the process's start to the window's first paint, as a ratio to the bare
// window's; and to the first converter read, as a ratio to its floor, the 800 ms that the
// search and the second check must take plus the bare window's start-up and one 120 ms tick.
// Medians of several runs each; on a loaded machine the fastest runs' ratio is the steadier
// one. Also the peak memory of both processes.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Recorder.h"
#include "TForm1.h"

namespace {

using Clk = std::chrono::steady_clock;

constexpr int kRuns = 11;
constexpr double kChecksMs = 800;
constexpr double kTickMs = 120;
constexpr char kShown = '!';
constexpr char kRead = 'r';

void Tell(char what) {
  if (write(STDOUT_FILENO, &what, 1) != 1) std::_Exit(2);
}

// Tells the parent when the window it watches is first painted; the bare window's process
// then ends.
class FirstPaint : public QObject {
 public:
  explicit FirstPaint(bool end) : end_(end) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !painted_) {
      painted_ = true;
      Tell(kShown);
      if (end_) QCoreApplication::exit(0);
    }
    return false;
  }

 private:
  bool end_;
  bool painted_ = false;
};

int Bare(int argc, char* argv[]) {
  QApplication app(argc, argv);
  FirstPaint first_paint(true);
  QWidget window;
  window.resize(561, 340);
  window.installEventFilter(&first_paint);
  window.show();
  return app.exec();
}

// The program as main runs it; it ends once the first read has begun.
int Recorder(int argc, char* argv[]) {
  WindowServices services = DesktopServices();
  services.ports.run_read = [](const std::function<void()>& read) {
    static std::atomic<bool> first = true;
    if (first.exchange(false)) {
      Tell(kRead);
      QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    port_library::RunRead(read);
  };
  FirstPaint first_paint(false);
  return RunRecorder(argc, argv, services,
                     [&first_paint](TForm1& form) { form.installEventFilter(&first_paint); });
}

struct Run {
  double shown_ms = 0;
  double read_ms = 0;
  long max_rss_kib = 0;
};

double Since(Clk::time_point start) {
  return std::chrono::duration<double, std::milli>(Clk::now() - start).count();
}

// Starts this program again as the given child and times it up to what it tells, until its
// end.
Run TimeChild(const char* self, const char* role) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) std::exit(1);
  const Clk::time_point start = Clk::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    execl(self, self, role, static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  close(pipe_fds[1]);
  Run run;
  char told = 0;
  while (read(pipe_fds[0], &told, 1) == 1) {
    if (told == kShown) run.shown_ms = Since(start);
    if (told == kRead) run.read_ms = Since(start);
  }
  close(pipe_fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (run.shown_ms == 0) {
    std::fprintf(stderr, "the %s child showed no window\n", role);
    std::exit(1);
  }
  run.max_rss_kib = usage.ru_maxrss;
  return run;
}

struct Figures {
  double median;
  double min;
  double max;
};

Figures Of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values.front(), values.back()};
}

void Print(const char* what, const Figures& f) {
  std::printf("%-36s median %7.1f ms (min %.1f, max %.1f)\n", what, f.median, f.min, f.max);
}

}  // namespace

int main(int argc, char* argv[]) {
  setenv("HARDWARE_COM1", "sim", 1);
  setenv("HARDWARE_COM2", "/nonexistent", 1);
  if (argc == 2 && std::strcmp(argv[1], "bare") == 0) return Bare(argc, argv);
  if (argc == 2 && std::strcmp(argv[1], "recorder") == 0) return Recorder(argc, argv);

  // No port map of the user running it.
  char config[] = "/tmp/velkor-startup-bench-XXXXXX";
  if (mkdtemp(config) == nullptr) return 1;
  setenv("XDG_CONFIG_HOME", config, 1);
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const char* display = std::getenv("DISPLAY");
  std::printf("platform: %s, display %s\n", platform != nullptr ? platform : "from the display",
              display != nullptr ? display : "none");

  std::vector<double> bare;
  std::vector<double> shown;
  std::vector<double> first_read;
  long bare_rss = 0;
  long recorder_rss = 0;
  for (int run = 0; run < kRuns; ++run) {
    const Run b = TimeChild("/proc/self/exe", "bare");
    const Run r = TimeChild("/proc/self/exe", "recorder");
    bare.push_back(b.shown_ms);
    shown.push_back(r.shown_ms);
    first_read.push_back(r.read_ms);
    bare_rss = std::max(bare_rss, b.max_rss_kib);
    recorder_rss = std::max(recorder_rss, r.max_rss_kib);
  }
  rmdir(config);
  const Figures b = Of(bare);
  const Figures s = Of(shown);
  const Figures r = Of(first_read);
  Print("bare Qt window, first paint", b);
  Print("recorder, COM1=sim, first paint", s);
  Print("recorder, COM1=sim, first read", r);
  std::printf("first show: recorder / bare window = %.3f (of the fastest runs: %.3f)\n",
              s.median / b.median, s.min / b.min);
  std::printf("first read: recorder / (800 ms + bare window + 120 ms) = %.3f\n",
              r.median / (kChecksMs + b.median + kTickMs));
  std::printf("peak memory: recorder %.1f MiB, bare window %.1f MiB\n",
              static_cast<double>(recorder_rss) / 1024, static_cast<double>(bare_rss) / 1024);
  return 0;
}
