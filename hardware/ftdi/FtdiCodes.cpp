/*
 * Turns libftdi's negative return codes into report problems. The same number means something else
 * for each call, so ProblemOf looks up the pair of call and code in a table, and SearchProblemOf
 * covers ftdi_usb_find_all alone. Any pair not listed gives kUnknown.
 */
#include "FtdiCodes.h"

namespace hardware {

using report::UsbProblem;
using report::UsbStep;

report::UsbProblem ProblemOf(UsbStep step, int code) {
  struct Meaning {
    UsbStep step;
    int code;
    UsbProblem problem;
  };
  // The claim's and the permission's codes of the open are refusals of their own.
  static constexpr Meaning kMeanings[] = {
      {UsbStep::kOpen, -3, UsbProblem::kConfiguration},
      {UsbStep::kOpen, -4, UsbProblem::kLibusbOpen},
      {UsbStep::kOpen, -6, UsbProblem::kReset},
      {UsbStep::kOpen, -7, UsbProblem::kBaudrate},
      {UsbStep::kOpen, -9, UsbProblem::kDeviceDescriptor},
      {UsbStep::kOpen, -10, UsbProblem::kConfigDescriptor},
      {UsbStep::kOpen, -11, UsbProblem::kDetach},
      {UsbStep::kOpen, -12, UsbProblem::kReadConfiguration},
      {UsbStep::kOpen, -13, UsbProblem::kReadLatency},
      {UsbStep::kModemLines, -1, UsbProblem::kModemLines},
      {UsbStep::kModemLines, -2, UsbProblem::kUnavailable},
      {UsbStep::kLatencyTimer, -1, UsbProblem::kLatencyRange},
      {UsbStep::kLatencyTimer, -2, UsbProblem::kLatency},
      {UsbStep::kLatencyTimer, -3, UsbProblem::kUnavailable},
      {UsbStep::kChunkSize, -1, UsbProblem::kReadBuffer},
      {UsbStep::kBitMode, -1, UsbProblem::kBitMode},
      {UsbStep::kBitMode, -2, UsbProblem::kUnavailable},
      {UsbStep::kStep, -1, UsbProblem::kBadBaudrate},
      {UsbStep::kStep, -2, UsbProblem::kBaudrate},
      {UsbStep::kStep, -3, UsbProblem::kUnavailable},
  };
  // A linear scan over a table with no repeated pair. For example, (kLatencyTimer, -2) gives
  // kLatency, while (kOpen, -5), the claim's failure, is not listed and gives kUnknown.
  for (const Meaning& known : kMeanings) {
    if (known.step == step && known.code == code) return known.problem;
  }
  return UsbProblem::kUnknown;
}

report::UsbProblem SearchProblemOf(int code) {
  // For example, -5 gives kDeviceList, and -1 or -4 give kUnknown.
  switch (code) {
    case -3:
      return UsbProblem::kNoMemory;
    case -5:
      return UsbProblem::kDeviceList;
    case -6:
      return UsbProblem::kDeviceDescriptor;
    default:
      return UsbProblem::kUnknown;
  }
}

}  // namespace hardware
