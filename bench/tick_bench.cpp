// One whole one-minute sweep (502 ticks of 120 ms) of the real window on the simulated
// converter with the real bus pauses: how late each tick comes against Reset + k x 120 ms,
// whether that lateness grows over the sweep, what share of one core the sweep takes and the
// peak memory. Runs offscreen unless a platform is named.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ProcessUsage.h"
#include "TForm1.h"

namespace {

using Clk = std::chrono::steady_clock;

constexpr int kTicksPerSweep = 502;
constexpr auto kInterval = std::chrono::milliseconds(120);

// Notes when each timer event arrives, before the tick handler runs.
class TickArrivals : public QObject {
 public:
  std::vector<Clk::time_point> times;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Timer) times.push_back(Clk::now());
    return QObject::eventFilter(watched, event);
  }
};

double Ms(Clk::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char* argv[]) {
  setenv("HARDWARE_COM1", "sim", 1);
  setenv("HARDWARE_COM2", "/nonexistent", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);

  TForm1 form;
  // Reset, the last step of the window's creation, has just started Timer1.
  const Clk::time_point reset = Clk::now();
  const double cpu_at_reset = fake::CpuSeconds();
  form.show();

  auto* timer = form.findChild<QTimer*>("Timer1");
  TickArrivals arrivals;
  timer->installEventFilter(&arrivals);
  double cpu_at_end = 0;
  Clk::time_point end;
  QObject::connect(timer, &QTimer::timeout, [&] {
    if (arrivals.times.size() < kTicksPerSweep) return;
    end = Clk::now();
    cpu_at_end = fake::CpuSeconds();
    app.quit();
  });
  app.exec();

  std::vector<double> lateness;
  for (std::size_t k = 0; k < arrivals.times.size(); ++k) {
    lateness.push_back(Ms(arrivals.times[k] - (reset + kInterval * static_cast<int>(k + 1))));
  }
  auto mean = [](auto first, auto last) {
    double sum = 0;
    for (auto it = first; it != last; ++it) sum += *it;
    return sum / static_cast<double>(last - first);
  };
  std::vector<double> sorted = lateness;
  std::sort(sorted.begin(), sorted.end());

  const double wall = Ms(end - reset) / 1000;
  std::printf("ticks                         %zu\n", lateness.size());
  std::printf("lateness vs Reset + k*120 ms  median %.3f ms, p99 %.3f ms, worst %.3f ms\n",
              sorted[sorted.size() / 2], sorted[sorted.size() * 99 / 100], sorted.back());
  std::printf(
      "drift: last tick %.3f ms late; mean of last 50 - first 50 = %.3f ms\n", lateness.back(),
      mean(lateness.end() - 50, lateness.end()) - mean(lateness.begin(), lateness.begin() + 50));
  std::printf("sweep %.3f s, CPU %.3f s = %.2f %% of one core\n", wall, cpu_at_end - cpu_at_reset,
              100 * (cpu_at_end - cpu_at_reset) / wall);
  std::printf("peak memory (max RSS)         %.1f MiB\n",
              static_cast<double>(fake::PeakKiB()) / 1024);
  return 0;
}
