// Which device a port reaches, as the notes said once per device and run know it. USB minors
// are reused: another adapter plugged in later may be ttyUSB0 again, with the same device
// number. Its /dev/serial/by-id/ link names the adapter itself (maker, product, serial), so
// the identity is the device number together with that link's name, where there is one.
#pragma once

#include <sys/types.h>

#include <string>

namespace hardware {

// "188:0 usb-FTDI_FT232R_USB_UART_A9A1B2C3-if00-port0", or "4:64" without a by-id link.
std::string DeviceIdentity(dev_t device);

}  // namespace hardware
