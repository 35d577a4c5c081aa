// All the port library keeps for one run of the program: the port opened last and what opens
// one, the devices held for closed ports, the simulated boards, the user's choices of device,
// what it has said, and the seams tests point elsewhere. The run makes it before the bus thread
// starts and ends it after that thread has ended and the last save is done; exit(), which
// skips the run's own end, never destroys it. The seven calls and the rest of the library act
// on the one that lives; one at a time.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "HardwareSeam.h"
#include "HeldDevices.h"
#include "HostState.h"
#include "Interface.h"
#include "LineDevice.h"
#include "OneLive.h"
#include "ReportState.h"

namespace hardware {

class PortLibrary : public OneLive<PortLibrary> {
  // The parts the lower rooms reach, made first and ended last.
  ReportState reports_;
  HostState host_;

 public:
  PortLibrary() = default;
  // The end of the ports, if the bus thread did not run it (ClosePorts).
  ~PortLibrary();

  // The user's choices, made on the window's thread and read by every open on the bus thread.
  struct Choices {
    std::mutex mutex;
    std::map<int, std::string> devices;
  };

  // Each port has one board for the run, so opening it again does not power-cycle the
  // simulated converter. Only the bus thread reaches them.
  std::map<int, std::unique_ptr<sim::Interface>> boards;
  Choices choices;
  // The port map file's problem, said once: the window's tooltips or an open read it first.
  std::atomic<bool> config_problem_reported = false;
  HeldDevices held;
  // Set only by tests, while the bus thread is idle.
  DeviceOpener opener;
  // Ended first: a port may hold its device for later, or drive a board.
  std::unique_ptr<LineDevice> port;
};

// The one that lives; the process ends with a line on stderr when there is none.
inline PortLibrary& Library() {
  return PortLibrary::Live();
}

}  // namespace hardware
