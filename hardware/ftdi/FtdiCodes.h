// libftdi 1.5's return values, which mean something else for each call: the one place that
// knows them.
#pragma once

#include "ReportKinds.h"

namespace hardware {

// ftdi_usb_open_dev: the claim of the interface failed, and the permission to detach the
// kernel's driver is missing.
inline constexpr int kFtdiClaimFailed = -5;
inline constexpr int kFtdiNoPermission = -8;
// A context with no device open.
inline constexpr int kFtdiNoDevice = -666;

// What `code` means for the call of `step`.
report::UsbProblem ProblemOf(report::UsbStep step, int code);
// ... and for ftdi_usb_find_all.
report::UsbProblem SearchProblemOf(int code);

}  // namespace hardware
