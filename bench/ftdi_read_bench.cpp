// One-minute sweeps of the real window, its bus on the bus thread, through an FTDI chip: the
// FT232R model behind libftdi's calls with its step clock in real time, on the simulated
// converter, named ftdi:A10K7Q3D as a user names it. Each read as one batch, as the port runs
// it, and one primitive at a time, as every other port runs it: the wall time of a read, the
// USB transfers it takes, and the share of the sweep's ticks that got a read of their own.
// Runs offscreen unless a platform is named.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "AnalogInputs.h"
#include "BusSeams.h"
#include "ConverterBoard.h"
#include "FtdiModel.h"
#include "Rig.h"
#include "TForm1.h"
#include "ThreadedExecutor.h"

namespace {

using Clk = std::chrono::steady_clock;

constexpr auto kRecording = std::chrono::seconds(12);
constexpr double kTickMs = 120;  // "1 min": 500 columns a minute

struct Read {
  double ms;
  int transfers;
};

struct Figures {
  double median_ms = 0;
  double p90_ms = 0;
  double transfers = 0;
  double share = 0;
  size_t reads = 0;
};

void RunEventLoopFor(Clk::duration how_long) {
  QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(how_long),
                     [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

Figures Measure(bool batched) {
  fake::Rig rig;           // a new run of the port library, through the port map
  rig.PauseWith(nullptr);  // on the real clock
  fake::FtdiModel model(nullptr);
  sim::ConverterBoard board(std::make_shared<sim::HeldInputs>(std::array<uint8_t, 4>{1, 2, 3, 4}));
  model.Plug({.board = &board});

  std::mutex mutex;
  std::vector<Read> reads;
  WindowServices services = DesktopServices();
  services.show_message = [](QWidget*, const QString& text, const QString& why) {
    std::fprintf(stderr, "%s\n%s\n", qPrintable(text), qPrintable(why));
  };
  services.ports.run_read = [&](const std::function<void()>& read) {
    const int transfers = model.Transfers();
    const Clk::time_point start = Clk::now();
    if (batched) {
      hardware::RunRead(read);
    } else {
      read();
    }
    const double ms = std::chrono::duration<double, std::milli>(Clk::now() - start).count();
    std::lock_guard lock(mutex);
    reads.push_back({ms, model.Transfers() - transfers});
  };
  auto bus = std::make_shared<ThreadedExecutor>(std::make_shared<BootTimeClock>(),
                                                services.ports.close_ports);
  services.bus = bus;
  auto form = std::make_unique<TForm1>(services);
  // The start-up: the search, the second test and Reset.
  auto* start = form->findChild<QLabel*>("Lbl_Start");
  while (start->text() == "Start") QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  {
    std::lock_guard lock(mutex);
    reads.clear();
  }
  const Clk::time_point from = Clk::now();
  RunEventLoopFor(kRecording);
  const double elapsed_ms = std::chrono::duration<double, std::milli>(Clk::now() - from).count();
  std::vector<Read> taken;
  {
    std::lock_guard lock(mutex);
    taken = reads;
  }
  form.reset();
  bus->EndOrLeaveBehind(std::chrono::hours(1), 1);  // the read it was in finishes

  Figures figures;
  if (taken.empty()) return figures;
  std::vector<double> ms;
  double transfers = 0;
  for (const Read& read : taken) {
    ms.push_back(read.ms);
    transfers += read.transfers;
  }
  std::sort(ms.begin(), ms.end());
  figures.median_ms = ms[ms.size() / 2];
  figures.p90_ms = ms[ms.size() * 9 / 10];
  figures.transfers = transfers / static_cast<double>(taken.size());
  figures.reads = taken.size();
  figures.share = std::min(1.0, static_cast<double>(taken.size()) / (elapsed_ms / kTickMs));
  return figures;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::filesystem::path config = std::filesystem::temp_directory_path() / "velkor-ftdi-bench";
  std::filesystem::create_directories(config);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("HARDWARE_COM1", "ftdi:A10K7Q3D", 1);
  setenv("HARDWARE_COM2", "/nonexistent", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  std::printf("1 min, a tick every %.0f ms, %.0f s of recording each\n", kTickMs,
              std::chrono::duration<double>(kRecording).count());
  Figures figures[2];
  for (const bool batched : {false, true}) {
    const Figures& f = figures[batched] = Measure(batched);
    std::printf(
        "%-24s read median %7.1f ms  p90 %7.1f ms | USB transfers a read %6.1f | "
        "reads %4zu, ticks with a read of their own %5.1f %%\n",
        batched ? "as one batch" : "one primitive at a time", f.median_ms, f.p90_ms, f.transfers,
        f.reads, 100 * f.share);
    std::fflush(stdout);
  }
  if (figures[1].median_ms > 0) {
    std::printf(
        "one primitive at a time / one batch: %.0f times the wall time, %.0f times the "
        "USB transfers\n",
        figures[0].median_ms / figures[1].median_ms, figures[0].transfers / figures[1].transfers);
  }
  std::filesystem::remove_all(config);
  return 0;
}
