// What the window asks of the port library about its ports: the devices present, the map from
// port names to devices, the user's choice, and what the library said about each port. The
// members start out as the port library's own; tests put in what they need.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace hardware {
class PortLibrary;
struct PortReport;
}  // namespace hardware

struct PortDevice {
  QString path;        // what a choice stores
  QString shown;       // the path, and for a link the device behind it; a chip in words
  bool usable = true;  // false for a chip that cannot be reached for want of access
};

struct PortMapped {
  QString device;  // a path or "sim"
  QString shown;
  bool chosen = false;           // chosen in the window during this run
  bool environment_set = false;  // HARDWARE_COMn names the port
};

// One line the port library said about a port, as its kind: the window says it in its own
// words (GermanReport.h).
struct PortSaid {
  uint64_t index = 0;  // counts the lines of the run
  int port = 0;        // 0 for a line about no one port
  std::string device;  // the path the line names
  std::shared_ptr<const hardware::PortReport> report;
  QDateTime at;
};

namespace port_library {
std::shared_ptr<hardware::PortLibrary> Begin();
std::vector<PortDevice> Devices();
std::optional<PortDevice> DirectChip(const QString& device);
PortMapped Mapped(int port);
bool Choose(int port, const QString& device);
uint64_t SaidSoFar();
std::vector<PortSaid> SaidSince(int port, uint64_t mark);
std::optional<PortSaid> LastLoss(int port);
std::optional<PortSaid> ReadCost(const QString& device);
std::optional<bool> Opened(int port);
uint64_t UnreachedLineCalls();
void RunRead(const std::function<void()>& read);
bool RunReadHeld(const std::function<void()>& read);
void ClosePorts();
bool Envelope();
QString KeepEnvelope(bool on);
// Asks the user for a device path for COM<port>; nothing when cancelled.
std::optional<QString> AskPath(QWidget* parent, int port, const QString& current);
}  // namespace port_library

struct PortServices {
  // All the port library keeps for a run, made before the bus thread starts and kept until
  // it has ended and the last save is done.
  std::function<std::shared_ptr<hardware::PortLibrary>()> begin = port_library::Begin;
  std::function<std::vector<PortDevice>()> devices = port_library::Devices;
  // For a tty whose device is an FTDI chip that a port drives directly: the chip's item.
  std::function<std::optional<PortDevice>(const QString& device)> direct_chip =
      port_library::DirectChip;
  std::function<PortMapped(int port)> mapped = port_library::Mapped;
  // Maps the port to the device for this run and keeps it; false when refused.
  std::function<bool(int port, const QString& device)> choose = port_library::Choose;
  std::function<uint64_t()> said_so_far = port_library::SaidSoFar;
  // Port 0: lines about no one port.
  std::function<std::vector<PortSaid>(int port, uint64_t mark)> said_since =
      port_library::SaidSince;
  std::function<std::optional<PortSaid>(int port)> last_loss = port_library::LastLoss;
  // The latest line of what a converter read costs on the device, whichever port said it.
  std::function<std::optional<PortSaid>(const QString& device)> read_cost = port_library::ReadCost;
  // Whether the latest open of the port succeeded; nothing before the first.
  std::function<std::optional<bool>(int port)> opened = port_library::Opened;
  // The line calls so far that reached no device: no port open, its device gone, a failed
  // ioctl. Called where the bus work runs.
  std::function<uint64_t()> unreached_line_calls = port_library::UnreachedLineCalls;
  // Runs a converter read on the port opened last, as one batch where the port can. Called
  // where the bus work runs.
  std::function<void(const std::function<void()>& read)> run_read = port_library::RunRead;
  // The same, only on a port that holds its device: false, and no open tried, on one whose
  // device is gone. Called where the bus work runs.
  std::function<bool(const std::function<void()>& read)> run_read_held = port_library::RunReadHeld;
  // The end of the ports: the port opened last closed, every FTDI chip held handed back. The
  // program's end runs it as the bus thread's last job.
  std::function<void()> close_ports = port_library::ClosePorts;
  std::function<std::optional<QString>(QWidget* parent, int port, const QString& current)>
      ask_path = port_library::AskPath;
  // The reads between the ticks, as velkor.conf keeps them beside the port map, and keeping a
  // new choice there: empty, or why it was not kept, which stderr says too.
  std::function<bool()> envelope = port_library::Envelope;
  std::function<QString(bool on)> keep_envelope = port_library::KeepEnvelope;
};
