// 100 sweeps of ticks of the real window on the simulated converter, the bus pauses taken out:
// peak and resident memory after the first sweep and after the last, which should be the same
// within a few pages, since nothing may grow with the number of sweeps.
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "ProcessUsage.h"
#include "Rig.h"
#include "TForm1.h"

namespace {

constexpr int kTicksPerSweep = 502;
constexpr int kSweeps = 100;

long ResidentKiB() {
  long pages_total = 0;
  long pages_resident = 0;
  std::ifstream("/proc/self/statm") >> pages_total >> pages_resident;
  return pages_resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void RunSweep(QApplication& app, TForm1& form) {
  for (int tick = 0; tick < kTicksPerSweep; ++tick) {
    form.Timer1Timer();
    app.processEvents();  // the repaints a tick asks for
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  setenv("HARDWARE_COM1", "sim", 1);
  setenv("HARDWARE_COM2", "/nonexistent", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  fake::Rig rig;  // the port map as set above, the pauses virtual
  QApplication app(argc, argv);
  TForm1 form;
  form.show();

  // Memory after sweeps 1, 2 and 100: the second is the first that ends in a tick's Reset.
  struct Reading {
    int sweep;
    long peak;
    long resident;
  };
  std::vector<Reading> readings;
  for (int sweep = 1; sweep <= kSweeps; ++sweep) {
    RunSweep(app, form);
    if (sweep == 1 || sweep == 2 || sweep == kSweeps) {
      readings.push_back({sweep, fake::PeakKiB(), ResidentKiB()});
    }
  }

  const long page_kib = sysconf(_SC_PAGESIZE) / 1024;
  std::printf("ticks run: %d (%d sweeps), sweep position at the end: column %d\n",
              kTicksPerSweep * kSweeps, kSweeps, form.State().SweepX);
  const Reading& first = readings.front();
  for (const Reading& r : readings) {
    std::printf("after sweep %3d: peak %ld KiB (%+ld pages), resident %ld KiB (%+ld pages)\n",
                r.sweep, r.peak, (r.peak - first.peak) / page_kib, r.resident,
                (r.resident - first.resident) / page_kib);
  }
  return 0;
}
