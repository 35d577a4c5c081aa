// A one-minute sweep of the real window on a port whose line calls take 0.8 ms each, as on a
// slow USB adapter, with the sweep on the port library's virtual clock: a read then outlasts the
// 120 ms interval, so the timer is overdue whenever a tick ends and the ticks come back to back.
// Where the sweep stands 9 s after Reset, against the column its time falls in.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Board.h"
#include "HardwareSeam.h"
#include "I2cSlave.h"
#include "LateLines.h"
#include "Pcf8591.h"
#include "Rig.h"
#include "TForm1.h"

namespace {

constexpr int64_t kLineCallUs = 800;
constexpr int64_t kIntervalUs = 120'000;
constexpr int64_t kMeasuredUs = 9'000'000;

long long ColumnAt(int64_t us_after_reset) {
  return us_after_reset / kIntervalUs - 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);

  sim::HeldInputs inputs({10, 20, 30, 40});
  sim::Pcf8591 converter(inputs, 0);
  sim::I2cSlave slave(converter);
  sim::Board board;
  board.Attach(slave);
  fake::VirtualClock clock;
  fake::Rig rig(
      {{1, [&] { return std::make_unique<fake::LateLines>(board, clock, 0, kLineCallUs); }}});
  rig.PauseWith(&clock);

  const WindowServices services{
      .now = [] { return QDateTime::currentDateTime(); },
      .show_message = [](QWidget*, const QString& text,
                         const QString&) { std::fprintf(stderr, "%s\n", qPrintable(text)); },
      .ports = {},
      .sweep_now_us = [] { return hardware::CurrentClock().NowUs(); },
  };
  TForm1 form(services);
  // Reset, the last step of the window's creation, has just started Timer1.
  const int64_t reset_us = clock.now_us;

  clock.now_us += kIntervalUs;  // the first tick, on time
  int ticks = 0;
  int64_t last_tick_us = 0;
  while (clock.now_us - reset_us < kMeasuredUs) {
    last_tick_us = clock.now_us - reset_us;
    form.Timer1Timer();
    ++ticks;
  }

  const int64_t end_us = clock.now_us - reset_us;
  std::printf("one read                 %.1f ms\n",
              static_cast<double>(end_us - last_tick_us) / 1000);
  std::printf("ticks                    %d\n", ticks);
  std::printf("last tick at %.3f s     drew column %d, its time's column %lld\n",
              static_cast<double>(last_tick_us) / 1e6, form.State().SweepX - 1,
              ColumnAt(last_tick_us));
  std::printf("its read ended at %.3f s in column %lld\n", static_cast<double>(end_us) / 1e6,
              ColumnAt(end_us));
  return 0;
}
