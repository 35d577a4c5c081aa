/*
 * Runs the bus jobs on the bus thread. A read takes the nack and unreached-line counters before
 * the read and compares them after, to tell a measurement from a read that merely ran. The
 * interface check reports each port I2C_FindPort actually tried.
 */
#include "BusJobs.h"

ReadAnswer ReadConverter(const ReadRequest& asked, const ReadSeams& seams,
                         const BusClocks& clocks) {
  ReadAnswer answer;
  answer.asked = asked;
  // Both counters only grow, so a change across the read marks it; with neither moved, status
  // stays kMeasured.
  const uint64_t nacks = I2C_Nacks;
  const uint64_t unreached = seams.unreached_line_calls();
  answer.read_start_us = clocks.sweep_now_us();
  answer.read_start = clocks.now();
  seams.run_read(
      [&] { answer.sample = PCF8591_Read4(asked.address, asked.control, asked.output); });
  // Checked first, so a read that reached no device and also missed an acknowledge counts as
  // kNoDevice.
  if (seams.unreached_line_calls() != unreached) {
    answer.status = ReadStatus::kNoDevice;
  } else if (I2C_Nacks != nacks) {
    answer.status = ReadStatus::kNoAnswer;
  }
  return answer;
}

void ReadBetweenTicks(const ReadRequest& asked, const ReadSeams& seams, ColumnRange& range) {
  const uint64_t nacks = I2C_Nacks;
  const uint64_t unreached = seams.unreached_line_calls();
  Sample4 sample = 0;
  const bool ran = seams.run_read_held(
      [&] { sample = PCF8591_Read4(asked.address, asked.control, asked.output); });
  // A read the port refused to run, or one that was not a measurement, leaves range untouched.
  if (ran && seams.unreached_line_calls() == unreached && I2C_Nacks == nacks) {
    range.Add(sample, true);
  }
}

std::vector<int> PortsOf(uint8_t choice) {
  if (choice == 0) return {1, 2};
  if (choice == 1 || choice == 2) return {choice};
  return {};
}

CheckAnswer CheckInterface(uint8_t choice, const CheckSeams& seams, const BusClocks& clocks) {
  CheckAnswer answer;
  answer.choice = choice;
  answer.lines_before = seams.lines_said();
  answer.found = I2C_FindPort(choice);
  std::vector<int> checked = PortsOf(choice);
  // The search stops at COM1 when the interface is there.
  if (choice == 0 && answer.found == 1) checked = {1};
  for (const int port : checked) {
    answer.ports.push_back(PortCheck{.port = port,
                                     .diagnosis = I2C_PortError[static_cast<uint8_t>(port)],
                                     .opened = seams.opened(port).value_or(false)});
  }
  answer.lines_after = seams.lines_said();
  answer.at = clocks.now();
  return answer;
}
