// The work the window asks of the bus, and what comes back: each job runs on the bus thread
// and carries all it needs; its answer carries all the window reads of it. Nothing of the bus
// unit's state (I2C_Error, I2C_PortError, I2C_Ack) is read anywhere else.
#pragma once

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ColumnRange.h"
#include "ReadStatus.h"
#include "i2c_sio.h"

// The clocks a job reads on the bus thread; both must be safe to call from any thread.
struct BusClocks {
  // The clock that places a sample in its column: microseconds, only differences count.
  std::function<int64_t()> sweep_now_us;
  // The local time.
  std::function<QDateTime()> now;
};

// What a check needs of the port library besides the bus: the number of lines it has said so
// far, and whether the latest open of a port succeeded. Safe to call from any thread.
struct CheckSeams {
  std::function<uint64_t()> lines_said;
  std::function<std::optional<bool>(int port)> opened;
};

// What a read needs of the port library besides the bus: the count of line calls that reached
// no device so far, and how the read is run: as it is, or by a port that runs a read's line
// primitives as one batch.
struct ReadSeams {
  std::function<uint64_t()> unreached_line_calls;
  std::function<void(const std::function<void()>& read)> run_read =
      [](const std::function<void()>& read) { read(); };
  // The same, but only on a port that holds its device: false, and nothing run, with no port
  // or one whose device is gone, which only the tick's reads try to open again.
  std::function<bool(const std::function<void()>& read)> run_read_held =
      [](const std::function<void()>& read) {
        read();
        return true;
      };
};

// One converter read, asked for at a tick.
struct ReadRequest {
  uint8_t address = 0;
  uint8_t control = 0;
  uint8_t output = 0;
  uint64_t generation = 0;  // the Reset it was asked in
  int64_t tick_us = 0;      // the tick's time on the sweep clock
};

struct ReadAnswer {
  ReadRequest asked;
  Sample4 sample = 0;
  ReadStatus status = ReadStatus::kMeasured;
  // Taken just before the first line primitive.
  int64_t read_start_us = 0;
  QDateTime read_start;
  // The measured reads of the column's time: after the tick before's read, up to this one.
  ColumnRange range;
};

// The read, and beside it whether it is a measurement: every byte it wrote was acknowledged
// (I2C_Nacks did not move) and every line call reached a device.
ReadAnswer ReadConverter(const ReadRequest& asked, const ReadSeams& seams, const BusClocks& clocks);

// A read between the ticks, as the tick's: a measurement goes into `range`, any other read
// counts for nothing.
void ReadBetweenTicks(const ReadRequest& asked, const ReadSeams& seams, ColumnRange& range);

// The ports a check with this choice of I2C_FindPort may test: both for the search, none for a
// choice that names no port.
std::vector<int> PortsOf(uint8_t choice);

// One interface check: I2C_FindPort with `choice`, 0 for the search over COM1 and COM2.
struct PortCheck {
  int port = 0;
  std::string diagnosis;  // "" when it passed
  bool opened = false;
};

struct CheckAnswer {
  uint8_t choice = 0;
  uint8_t found = 0;             // I2C_FindPort's result
  std::vector<PortCheck> ports;  // each port checked, in the order checked
  uint64_t lines_before = 0;     // the port library's line count when the check began
  uint64_t lines_after = 0;      // ... and when it ended
  QDateTime at;                  // when it ended
};

CheckAnswer CheckInterface(uint8_t choice, const CheckSeams& seams, const BusClocks& clocks);
