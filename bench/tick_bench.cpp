// One whole one-minute sweep (502 ticks of 120 ms) of the real window on the simulated
// converter with the real bus pauses: how late each tick comes against Reset + k x 120 ms,
// whether that lateness grows over the sweep, what share of one core the sweep takes and the
// peak memory. Runs offscreen unless a platform is named.
// With every sweep saved (unless --no-save): how long after a sample is drawn its line is
// written into the running sweep's CSV, and how often that file is synced; how late the ticks
// after the wrap come, while the sweep that ended gets its picture; and how long saving one
// whole sweep with Ctrl+S takes. The bus runs at once on the window's thread, or with
// --bus-thread on its own thread as in the program, whose grid's ticks are timed on the sweep
// clock. With --busy-window the window's thread is held for 1.5 s once in the sweep, and the
// sweep's CSV says how many columns got no read of their own.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "PosixCalls.h"
#include "ProcessUsage.h"
#include "SweepRecord.h"
#include "SweepSaver.h"
#include "TForm1.h"
#include "ThreadedExecutor.h"

namespace {

using Clk = std::chrono::steady_clock;

constexpr int kTicksPerSweep = 502;
constexpr int kTicksAfterWrap = 25;
constexpr int kSaves = 20;
constexpr auto kInterval = std::chrono::milliseconds(120);

// The bus thread, noting on the sweep clock when each tick of its grids came, with the grid's
// start.
class NotedTicks : public BusExecutor {
 public:
  struct Tick {
    int64_t start_us;
    int64_t tick_us;
  };

  void Run(std::function<void()> work, std::function<void()> answered) override {
    bus_.Run(std::move(work), std::move(answered));
  }
  bool StartGrid(TickGrid grid) override {
    grid.work = [this, start = grid.start_us, work = std::move(grid.work)](int64_t tick_us) {
      {
        std::lock_guard lock(mutex_);
        ticks_.push_back(Tick{start, tick_us});
      }
      return work(tick_us);
    };
    return bus_.StartGrid(std::move(grid));
  }
  void WhenIdle(std::function<void()> idle) override { bus_.WhenIdle(std::move(idle)); }
  void Close() override { bus_.Close(); }

  // How late each tick of the grid that started at `start_us` came after its time, in ms.
  std::vector<double> LatenessOf(int64_t start_us) {
    std::lock_guard lock(mutex_);
    std::vector<double> lateness;
    for (const Tick& tick : ticks_) {
      if (tick.start_us != start_us) continue;
      const int64_t since = tick.tick_us - start_us;
      lateness.push_back(static_cast<double>(since % kIntervalUs) / 1000);
    }
    return lateness;
  }
  // The start of the grid after the one that started at `start_us`, if there is one yet.
  std::optional<int64_t> NextStart(int64_t start_us) {
    std::lock_guard lock(mutex_);
    for (const Tick& tick : ticks_) {
      if (tick.start_us > start_us) return tick.start_us;
    }
    return std::nullopt;
  }

 private:
  static constexpr int64_t kIntervalUs = 120'000;
  ThreadedExecutor bus_;
  std::mutex mutex_;
  std::vector<Tick> ticks_;
};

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

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// When each write and sync of the journal returned, noted on the saver's thread through the
// system-call table.
std::mutex journal_mutex;
std::vector<Clk::time_point> journal_writes;
int journal_syncs = 0;

void WatchTheJournal() {
  hardware::Posix().write = [](int fd, const void* data, size_t size) {
    const ssize_t written = hardware::RealPosixCalls().write(fd, data, size);
    std::lock_guard lock(journal_mutex);
    journal_writes.push_back(Clk::now());
    return written;
  };
  hardware::Posix().fdatasync = [](int fd) {
    const int result = hardware::RealPosixCalls().fdatasync(fd);
    std::lock_guard lock(journal_mutex);
    ++journal_syncs;
    return result;
  };
}

// Saves a whole sweep of `plot` again and again, each time until it is on disk.
void TimeSaves(const QImage& plot, const QString& folder) {
  SweepRecord record;
  const QDateTime start = QDateTime::currentDateTime();
  record.Start(start, 0, 0, ReadStatus::kMeasured, 0x90);
  for (int column = 0; column <= 500; ++column) {
    record.Append(column, start.addMSecs(120 * (column + 2)), 120'000 * (column + 2),
                  0x80604020u + column, ReadStatus::kMeasured, 0x90);
  }
  SweepSaver saver;
  std::vector<double> handed_in;
  std::vector<double> written;
  for (int i = 0; i < kSaves; ++i) {
    const Clk::time_point asked = Clk::now();
    Clk::time_point done;
    saver.Save(plot, record.Samples(), folder + "/timed", Collision::kNextFreeName,
               [&](const SaveOutcome&) { done = Clk::now(); });
    handed_in.push_back(Ms(Clk::now() - asked));
    saver.WaitForAll(Clk::now() + std::chrono::minutes(1));
    written.push_back(Ms(done - asked));
  }
  std::sort(written.begin(), written.end());
  std::printf(
      "save one sweep (501 rows)     on disk after median %.3f ms, worst %.3f ms; "
      "the window's thread %.3f ms to hand it in\n",
      Median(written), written.back(), Median(handed_in));
}

}  // namespace

int main(int argc, char* argv[]) {
  bool save_every = true;
  bool bus_thread = false;
  bool busy_window = false;
  for (int arg = 1; arg < argc; ++arg) {
    if (std::strcmp(argv[arg], "--no-save") == 0) save_every = false;
    if (std::strcmp(argv[arg], "--bus-thread") == 0) bus_thread = true;
    if (std::strcmp(argv[arg], "--busy-window") == 0) busy_window = true;
  }
  setenv("HARDWARE_COM1", "sim", 1);
  setenv("HARDWARE_COM2", "/nonexistent", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QTemporaryDir folder;

  WindowServices services = DesktopServices();
  services.choose_folder = [&](QWidget*, const QString&) { return folder.path(); };
  auto noted = std::make_shared<NotedTicks>();
  if (bus_thread) services.bus = noted;
  const std::shared_ptr<hardware::PortLibrary> library = services.ports.begin();
  TForm1 form(services);
  // With the bus thread the start-up's checks are answered in the event loop; the sweep
  // starts with their Reset.
  while (form.State().SweepX != -1) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // Reset, the last step of the start-up, has just started Timer1 or the bus thread's grid.
  const Clk::time_point reset = Clk::now();
  const int64_t sweep_start_us = form.State().SweepStartUs;
  const double cpu_at_reset = fake::CpuSeconds();
  form.show();

  auto* timer = form.findChild<QTimer*>("Timer1");
  TickArrivals arrivals;
  timer->installEventFilter(&arrivals);
  if (save_every) {
    WatchTheJournal();
    form.findChild<QAction*>("Mnu_SaveEvery")->trigger();
  }
  // As a file dialog being built on a loaded machine holds it.
  if (busy_window) {
    QTimer::singleShot(std::chrono::seconds(25),
                       [] { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); });
  }
  double cpu_at_end = 0;
  int syncs_in_sweep = 0;
  Clk::time_point end;
  // When the ticks of the first sweep that drew a column came, the first at column 0, and
  // when their handler was done: with the bus at once on the window's thread the sample has
  // been read and drawn, and its line handed to the saver's thread, by then.
  std::vector<Clk::time_point> drawing_ticks;
  std::vector<Clk::time_point> drawn;
  // Runs after Timer1Timer, so at the last tick of the sweep after the wrap's Reset.
  QObject::connect(timer, &QTimer::timeout, [&] {
    if (arrivals.times.size() <= kTicksPerSweep && form.State().SweepX != 0) {
      drawing_ticks.push_back(arrivals.times.back());
      drawn.push_back(Clk::now());
    }
    if (arrivals.times.size() == kTicksPerSweep) {
      end = Clk::now();
      cpu_at_end = fake::CpuSeconds();
      std::lock_guard lock(journal_mutex);
      syncs_in_sweep = journal_syncs;
    }
    if (arrivals.times.size() == kTicksPerSweep + kTicksAfterWrap) app.quit();
  });
  // With the bus thread: after each answer, until the sweep after the wrap has its ticks.
  QObject::connect(&form, &TForm1::BusIdle, [&] {
    if (!bus_thread) return;
    const std::optional<int64_t> next = noted->NextStart(sweep_start_us);
    if (!next) return;
    if (end == Clk::time_point()) {
      end = Clk::now();
      cpu_at_end = fake::CpuSeconds();
      std::lock_guard lock(journal_mutex);
      syncs_in_sweep = journal_syncs;
    }
    if (noted->LatenessOf(*next).size() >= kTicksAfterWrap) app.quit();
  });
  app.exec();

  std::vector<double> lateness;
  std::vector<double> after_wrap;
  if (bus_thread) {
    lateness = noted->LatenessOf(sweep_start_us);
    after_wrap = noted->LatenessOf(*noted->NextStart(sweep_start_us));
    after_wrap.resize(kTicksAfterWrap);
  } else {
    for (int j = 0; j < kTicksAfterWrap; ++j) {
      after_wrap.push_back(Ms(arrivals.times[kTicksPerSweep + j] - (end + kInterval * (j + 1))));
    }
    arrivals.times.resize(kTicksPerSweep);
    for (std::size_t k = 0; k < arrivals.times.size(); ++k) {
      lateness.push_back(Ms(arrivals.times[k] - (reset + kInterval * static_cast<int>(k + 1))));
    }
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
  std::printf("%d ticks after the wrap, %s   first %.3f ms late, median %.3f ms, worst %.3f ms\n",
              kTicksAfterWrap, save_every ? "sweep saved" : "not saved  ", after_wrap.front(),
              Median(after_wrap), *std::max_element(after_wrap.begin(), after_wrap.end()));
  if (save_every && !bus_thread) {
    // The journal's first write is its header with the line of column 0, then a line a write.
    std::vector<double> from_tick;
    std::vector<double> after_handler;
    std::lock_guard lock(journal_mutex);
    for (std::size_t k = 0; k < drawn.size() && k < journal_writes.size(); ++k) {
      from_tick.push_back(Ms(journal_writes[k] - drawing_ticks[k]));
      after_handler.push_back(Ms(journal_writes[k] - drawn[k]));
    }
    std::sort(from_tick.begin(), from_tick.end());
    std::sort(after_handler.begin(), after_handler.end());
    std::printf(
        "tick to its line written       median %.3f ms, worst %.3f ms (%zu lines; the read "
        "is 4.3 ms of it)\n",
        from_tick[from_tick.size() / 2], from_tick.back(), from_tick.size());
    std::printf("  after the tick handler ended median %.3f ms, worst %.3f ms\n",
                after_handler[after_handler.size() / 2], after_handler.back());
    std::printf("journal syncs in the sweep    %d, %.0f an hour\n", syncs_in_sweep,
                syncs_in_sweep / wall * 3600);
  }
  if (save_every) {
    // The picture of the sweep that ended at the wrap, a whole one.
    form.close();
    const QDir saved(folder.path());
    const QImage plot(saved.filePath(saved.entryList({"velkor-*.png"}).value(0)));
    std::printf("one whole sweep's files         CSV %.1f kB, PNG %.1f kB\n",
                QFileInfo(saved.filePath(saved.entryList({"velkor-*.csv"}).value(0))).size() / 1e3,
                QFileInfo(saved.filePath(saved.entryList({"velkor-*.png"}).value(0))).size() / 1e3);
    if (busy_window) {
      QFile csv(saved.filePath(saved.entryList({"velkor-*.csv"}).value(0)));
      csv.open(QIODevice::ReadOnly);
      const qsizetype rows = csv.readAll().count('\n') - 1;
      std::printf("window's thread held 1.5 s    %lld of 501 columns without a read of their own\n",
                  static_cast<long long>(501 - rows));
    }
    TimeSaves(plot.convertToFormat(QImage::Format_RGB32), folder.path());
  }
  return 0;
}
