// Compiled into every program that links the test support: until a test installs the FTDI
// model, libftdi's calls find no chip and reach no USB device, whatever is plugged into the
// machine the tests run on.
#include "FtdiCalls.h"

namespace {

const hardware::FtdiCalls kNoUsb{
    .new_context = [] { return new ftdi_context{}; },
    .free_context = [](ftdi_context* context) { delete context; },
    .find_all =
        [](ftdi_context*, ftdi_device_list** list, int, int) {
          *list = nullptr;
          return 0;
        },
    .list_free = [](ftdi_device_list** list) { *list = nullptr; },
    .get_strings = [](ftdi_context*, libusb_device*, char*, int, char*, int, char*,
                      int) { return -4; },
    .open_chip = [](ftdi_context*, libusb_device*) { return -4; },
    .close_chip = [](ftdi_context*) { return -3; },
    .set_bitmode = [](ftdi_context*, unsigned char, unsigned char) { return -2; },
    .set_latency_timer = [](ftdi_context*, unsigned char) { return -3; },
    .set_baudrate = [](ftdi_context*, int) { return -3; },
    .set_dtr_rts = [](ftdi_context*, int, int) { return -2; },
    .read_data_set_chunksize = [](ftdi_context*, unsigned int) { return 0; },
    .write_data = [](ftdi_context*, const unsigned char*, int) { return -666; },
    .read_data = [](ftdi_context*, unsigned char*, int) { return -666; },
    .read_eeprom = [](ftdi_context*) { return -2; },
    .eeprom_decode = [](ftdi_context*, int) { return -1; },
    .get_eeprom_value = [](ftdi_context*, ftdi_eeprom_value, int*) { return -1; },
    .error_string = [](ftdi_context*) { return "no USB in the tests"; },
    .open_handle = [](libusb_device*, libusb_device_handle**) { return -4; },
    .close_handle = [](libusb_device_handle*) {},
    .device_descriptor = [](libusb_device*, libusb_device_descriptor*) { return -4; },
    .bus_number = [](libusb_device*) -> uint8_t { return 0; },
    .device_address = [](libusb_device*) -> uint8_t { return 0; },
};

// A model installed before this runs stays.
const bool kInstalled = [] {
  if (hardware::Ftdi().open_chip == hardware::RealFtdiCalls().open_chip) hardware::Ftdi() = kNoUsb;
  return true;
}();

}  // namespace
