/*
 * Binds each entry of the call table to the libftdi or libusb function of the same role, and holds
 * the single table the port code calls through, which starts as a copy of those bindings.
 */
#include "FtdiCalls.h"

namespace hardware {

namespace {

constexpr FtdiCalls kReal{
    .new_context = ftdi_new,
    .free_context = ftdi_free,
    .find_all = ftdi_usb_find_all,
    .list_free = ftdi_list_free,
    .get_strings = ftdi_usb_get_strings,
    .open_chip = ftdi_usb_open_dev,
    .close_chip = ftdi_usb_close,
    .set_bitmode = ftdi_set_bitmode,
    .set_latency_timer = ftdi_set_latency_timer,
    .set_baudrate = ftdi_set_baudrate,
    .set_dtr_rts = ftdi_setdtr_rts,
    .read_data_set_chunksize = ftdi_read_data_set_chunksize,
    .write_data = ftdi_write_data,
    .read_data = ftdi_read_data,
    .read_eeprom = ftdi_read_eeprom,
    .eeprom_decode = ftdi_eeprom_decode,
    .get_eeprom_value = ftdi_get_eeprom_value,
    .error_string = ftdi_get_error_string,
    .open_handle = libusb_open,
    .close_handle = libusb_close,
    .device_descriptor = libusb_get_device_descriptor,
    .bus_number = libusb_get_bus_number,
    .device_address = libusb_get_device_address,
};

}  // namespace

const FtdiCalls& RealFtdiCalls() {
  return kReal;
}

FtdiCalls& Ftdi() {
  // Copied once, on the first call. A test rewrites this copy, and RealFtdiCalls() still gives the
  // real functions to put back.
  static FtdiCalls in_use = RealFtdiCalls();
  return in_use;
}

}  // namespace hardware
