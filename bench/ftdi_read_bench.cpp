// One-minute sweeps of the real window, its bus on the bus thread, through an FTDI chip: the
// FT232R model behind libftdi's calls with its step clock in real time, on the simulated
// converter, named ftdi:A10K7Q3D as a user names it. Each read as one batch, as the port runs
// it, and one primitive at a time, as every other port runs it: the wall time of a read, its
// time on the wires (from the chip's first byte to its last), the USB transfers it takes, and
// the share of the sweep's ticks that got a read of their own. Beside it, a plain program on
// the same model that writes a read's 426 bytes with libftdi alone, at the step velkor set and
// at 10 us. Runs offscreen unless a platform is named.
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
#include <utility>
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

constexpr int kPrimitivesPerRead = 426;

struct Read {
  double ms;
  double wires_ms;
  int transfers;
};

struct Figures {
  double median_ms = 0;
  double wires_median_ms = 0;
  double step_us = 0;  // the chip's, at the setting velkor chose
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
  fake::ChipModel& chip = model.Plug({.board = &board});

  std::mutex mutex;
  std::vector<Read> reads;
  WindowServices services = DesktopServices();
  services.show_message = [](QWidget*, const QString& text, const QString& why) {
    std::fprintf(stderr, "%s\n%s\n", qPrintable(text), qPrintable(why));
  };
  services.ports.run_read = [&](const std::function<void()>& read) {
    const int transfers = model.Transfers();
    chip.MarkSteps();  // the bus thread's, as every call on the model
    const Clk::time_point start = Clk::now();
    if (batched) {
      hardware::RunRead(read);
    } else {
      read();
    }
    const double ms = std::chrono::duration<double, std::milli>(Clk::now() - start).count();
    const fake::ChipModel::Steps& steps = chip.StepsSinceMark();
    const double wires_ms = static_cast<double>(steps.last_us - steps.first_us) / 1000;
    std::lock_guard lock(mutex);
    reads.push_back({ms, wires_ms, model.Transfers() - transfers});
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
  const double step_us = chip.StepUs();

  Figures figures;
  if (taken.empty()) return figures;
  std::vector<double> ms;
  std::vector<double> wires_ms;
  double transfers = 0;
  for (const Read& read : taken) {
    ms.push_back(read.ms);
    wires_ms.push_back(read.wires_ms);
    transfers += read.transfers;
  }
  std::sort(ms.begin(), ms.end());
  std::sort(wires_ms.begin(), wires_ms.end());
  figures.median_ms = ms[ms.size() / 2];
  figures.wires_median_ms = wires_ms[wires_ms.size() / 2];
  figures.step_us = step_us;
  figures.p90_ms = ms[ms.size() * 9 / 10];
  figures.transfers = transfers / static_cast<double>(taken.size());
  figures.reads = taken.size();
  figures.share = std::min(1.0, static_cast<double>(taken.size()) / (elapsed_ms / kTickMs));
  return figures;
}

// A read's bytes as a plain program writes them with libftdi: the chip in synchronous bit-bang
// mode at `step_us` by the formula, 1 / (64 * argument), its 1 ms latency timer and a packet a
// read, the bytes written with never more than 128 unread, their samples read back. The median
// wall time and time on the wires of 200 reads.
std::pair<double, double> PlainProgram(double step_us) {
  fake::Rig rig;  // the model's device tree lives in the run's folders
  fake::FtdiModel model(nullptr);
  sim::ConverterBoard board(std::make_shared<sim::HeldInputs>(std::array<uint8_t, 4>{1, 2, 3, 4}));
  fake::ChipModel& chip = model.Plug({.board = &board});
  const hardware::FtdiCalls& ftdi = hardware::Ftdi();
  ftdi_context* context = ftdi.new_context();
  ftdi_device_list* list = nullptr;
  ftdi.find_all(context, &list, 0, 0);
  ftdi.open_chip(context, list->dev);
  ftdi.list_free(&list);
  ftdi.set_latency_timer(context, 1);
  ftdi.read_data_set_chunksize(context, 64);
  ftdi.set_bitmode(context, 0x15, BITMODE_SYNCBB);
  ftdi.set_baudrate(context, static_cast<int>(1e6 / 64 / step_us));
  std::vector<uint8_t> bytes(kPrimitivesPerRead);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (i % 3 == 0) ? 0x01 : 0x15;
  std::vector<uint8_t> samples(bytes.size());
  std::vector<double> ms;
  std::vector<double> wires_ms;
  for (int read = 0; read < 200; ++read) {
    chip.MarkSteps();
    const Clk::time_point start = Clk::now();
    int written = 0;
    int got = 0;
    while (got < kPrimitivesPerRead) {
      const int room = std::min(kPrimitivesPerRead - written, 128 - (written - got));
      if (room > 0) written += ftdi.write_data(context, bytes.data() + written, room);
      got += ftdi.read_data(context, samples.data() + got, std::min(written - got, 62));
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clk::now() - start).count());
    const fake::ChipModel::Steps& steps = chip.StepsSinceMark();
    wires_ms.push_back(static_cast<double>(steps.last_us - steps.first_us) / 1000);
  }
  ftdi.close_chip(context);
  ftdi.free_context(context);
  std::sort(ms.begin(), ms.end());
  std::sort(wires_ms.begin(), wires_ms.end());
  return {ms[ms.size() / 2], wires_ms[wires_ms.size() / 2]};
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
    if (batched) {
      std::printf("%-24s on the wires median %7.2f ms, the chip's step %.1f us\n", "",
                  f.wires_median_ms, f.step_us);
    }
    std::fflush(stdout);
  }
  if (figures[1].median_ms > 0) {
    std::printf(
        "one primitive at a time / one batch: %.0f times the wall time, %.0f times the "
        "USB transfers\n",
        figures[0].median_ms / figures[1].median_ms, figures[0].transfers / figures[1].transfers);
  }
  for (const double step_us : {figures[1].step_us, 10.0}) {
    if (step_us <= 0) continue;
    const auto [ms, wires_ms] = PlainProgram(step_us);
    std::printf(
        "a plain libftdi program at a %4.1f us step: read median %5.2f ms, on the wires "
        "%5.2f ms\n",
        step_us, ms, wires_ms);
  }
  if (figures[1].median_ms > 0) {
    std::printf("velkor's batched read / the floor of 426 x 10 us: %.2f times on the wires\n",
                figures[1].wires_median_ms / 4.26);
  }
  std::filesystem::remove_all(config);
  return 0;
}
