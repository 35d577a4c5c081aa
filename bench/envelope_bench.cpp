// The CPU that a "10 min" sweep of the real window costs, its bus on the bus thread on the
// boot-time clock and its pauses real, with the reads between the ticks and without: on the
// simulated interface, whose pauses are busy waits as on a native port, and on an FTDI chip,
// the FT232R model behind libftdi's calls with its step clock in real time. The floor is ten
// reads a second of 426 pauses of 10 us; the figure is the process's CPU time over the
// recording's wall time, as a share of one core and as a multiple of that floor. Each sweep
// keeps its settings in a scratch folder. Runs offscreen unless a platform is named.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "AnalogInputs.h"
#include "BusSeams.h"
#include "ConverterBoard.h"
#include "FtdiModel.h"
#include "ProcessUsage.h"
#include "Rig.h"
#include "TForm1.h"
#include "ThreadedExecutor.h"

namespace {

using Clk = std::chrono::steady_clock;

constexpr auto kRecording = std::chrono::seconds(24);  // 20 columns of 1.2 s
constexpr double kFloor = 10 * 426 * 10e-6;            // ten reads a second of 4.26 ms

struct Figures {
  double share = 0;  // of one core
  int64_t reads = 0;
};

void RunEventLoopFor(Clk::duration how_long) {
  QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(how_long),
                     [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

Figures Measure(bool ftdi, bool between) {
  fake::Rig rig;           // a new run of the port library, through the port map
  rig.PauseWith(nullptr);  // on the real clock
  fake::FtdiModel model(nullptr);
  sim::ConverterBoard board(std::make_shared<sim::HeldInputs>(std::array<uint8_t, 4>{1, 2, 3, 4}));
  if (ftdi) model.Plug({.board = &board});
  setenv("HARDWARE_COM1", ftdi ? "ftdi:A10K7Q3D" : "sim", 1);

  WindowServices services = DesktopServices();
  services.show_message = [](QWidget*, const QString& text, const QString& why) {
    std::fprintf(stderr, "%s\n%s\n", qPrintable(text), qPrintable(why));
  };
  std::atomic<int64_t> reads = 0;
  services.ports.run_read = [&](const std::function<void()>& read) {
    ++reads;
    hardware::RunRead(read);
  };
  services.ports.run_read_held = [&](const std::function<void()>& read) {
    ++reads;
    return hardware::RunReadHeld(read);
  };
  services.ports.envelope = [between] { return between; };
  services.ports.keep_envelope = [](bool) { return QString(); };
  auto bus = std::make_shared<ThreadedExecutor>(std::make_shared<BootTimeClock>(),
                                                services.ports.close_ports);
  services.bus = bus;
  auto form = std::make_unique<TForm1>(services);
  auto* start = form->findChild<QLabel*>("Lbl_Start");
  while (start->text() == "Start") QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  form->findChild<QListWidget*>("ListBox1")->setCurrentRow(1);
  form->Cmd_ResetClick();

  reads = 0;
  const double cpu_from = fake::CpuSeconds();
  const Clk::time_point from = Clk::now();
  RunEventLoopFor(kRecording);
  const double wall = std::chrono::duration<double>(Clk::now() - from).count();
  const double cpu = fake::CpuSeconds() - cpu_from;
  const Figures figures{.share = cpu / wall, .reads = reads};
  form.reset();
  bus->EndOrLeaveBehind(std::chrono::hours(1), 1);  // the read it was in finishes
  return figures;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::filesystem::path config =
      std::filesystem::temp_directory_path() / "velkor-envelope-bench";
  std::filesystem::create_directories(config);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("HARDWARE_COM2", "/nonexistent", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  std::printf("10 min, %.0f s of recording each; floor: 10 reads/s x 4.26 ms = %.2f %% of a core\n",
              std::chrono::duration<double>(kRecording).count(), 100 * kFloor);
  const double seconds = std::chrono::duration<double>(kRecording).count();
  for (const bool ftdi : {false, true}) {
    Figures without;
    for (const bool between : {false, true}) {
      const Figures f = Measure(ftdi, between);
      std::printf("%-22s %-27s CPU %5.2f %% of a core, %4.2f x the floor | %5.1f reads/s\n",
                  ftdi ? "FTDI chip (model)" : "simulated interface",
                  between ? "with the reads between" : "without (one read a tick)", 100 * f.share,
                  f.share / kFloor, static_cast<double>(f.reads) / seconds);
      std::fflush(stdout);
      if (!between) {
        without = f;
      } else if (f.reads > without.reads) {
        // What each read added beyond the sweep without them: its pauses and its line calls.
        std::printf("%-22s CPU a read between the ticks %.2f ms (its pauses: 4.26 ms)\n", "",
                    1000 * (f.share - without.share) * seconds /
                        static_cast<double>(f.reads - without.reads));
      }
    }
  }
  std::filesystem::remove_all(config);
  return 0;
}
