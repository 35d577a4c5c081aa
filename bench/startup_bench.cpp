// Start-up to the first shown window with the interface on COM1 (the simulated one), as a
// ratio to the 800 ms that the search and the second check must take plus the start-up of a
// bare Qt window, both measured here as fresh processes, several times each, medians taken.
// Also the peak memory of the recorder's process.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "TForm1.h"

namespace {

using Clk = std::chrono::steady_clock;

constexpr int kRuns = 7;
constexpr double kChecksMs = 800;

// Writes one byte to the parent when the window is first painted, then ends the process.
class FirstPaint : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      const char shown = '!';
      if (write(STDOUT_FILENO, &shown, 1) != 1) std::_Exit(2);
      QCoreApplication::exit(0);
    }
    return false;
  }
};

int Child(int argc, char* argv[], bool recorder) {
  QApplication app(argc, argv);
  FirstPaint first_paint;
  std::unique_ptr<QWidget> window;
  if (recorder) {
    window = std::make_unique<TForm1>();
  } else {
    window = std::make_unique<QWidget>();
    window->resize(561, 340);
  }
  window->installEventFilter(&first_paint);
  window->show();
  return app.exec();
}

struct Run {
  double ms;
  long max_rss_kib;
};

// Starts this program again as the given child and times it up to its first paint.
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
  char shown = 0;
  const bool painted = read(pipe_fds[0], &shown, 1) == 1;
  const Clk::time_point end = Clk::now();
  close(pipe_fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!painted) {
    std::fprintf(stderr, "the %s child showed no window\n", role);
    std::exit(1);
  }
  return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
  setenv("HARDWARE_COM1", "sim", 1);
  setenv("HARDWARE_COM2", "/nonexistent", 1);
  if (argc == 2 && std::strcmp(argv[1], "bare") == 0) return Child(argc, argv, false);
  if (argc == 2 && std::strcmp(argv[1], "recorder") == 0) return Child(argc, argv, true);

  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  std::printf("platform: %s\n", platform != nullptr ? platform : "from the display");

  std::vector<double> bare;
  std::vector<double> recorder;
  long recorder_rss = 0;
  long bare_rss = 0;
  for (int run = 0; run < kRuns; ++run) {
    const Run b = TimeChild("/proc/self/exe", "bare");
    const Run r = TimeChild("/proc/self/exe", "recorder");
    bare.push_back(b.ms);
    recorder.push_back(r.ms);
    bare_rss = std::max(bare_rss, b.max_rss_kib);
    recorder_rss = std::max(recorder_rss, r.max_rss_kib);
  }
  const double bare_ms = Median(bare);
  const double recorder_ms = Median(recorder);
  std::printf("bare Qt window       median %.1f ms (min %.1f, max %.1f)\n", bare_ms,
              *std::min_element(bare.begin(), bare.end()),
              *std::max_element(bare.begin(), bare.end()));
  std::printf("recorder, COM1=sim   median %.1f ms (min %.1f, max %.1f)\n", recorder_ms,
              *std::min_element(recorder.begin(), recorder.end()),
              *std::max_element(recorder.begin(), recorder.end()));
  std::printf("ratio recorder / (800 ms + bare) = %.3f\n", recorder_ms / (kChecksMs + bare_ms));
  std::printf("peak memory: recorder %.1f MiB, bare window %.1f MiB\n",
              static_cast<double>(recorder_rss) / 1024, static_cast<double>(bare_rss) / 1024);
  return 0;
}
