// The libftdi calls of the FTDI chip's port, and the few libusb calls it needs beside them,
// behind a table that tests rewrite to put a model of the chip in its place, as the serial
// port reaches the system through Posix(). Everything in the port code calls through Ftdi().
// The names are libftdi's and libusb's, as its documentation gives them; the return values
// are theirs too.
#pragma once

#include <ftdi.h>
#include <libusb.h>

#include <cstdint>

namespace hardware {

struct FtdiCalls {
  ftdi_context* (*new_context)();               // ftdi_new
  void (*free_context)(ftdi_context* context);  // ftdi_free
  int (*find_all)(ftdi_context* context, ftdi_device_list** list, int vendor, int product);
  void (*list_free)(ftdi_device_list** list);  // ftdi_list_free
  // ftdi_usb_get_strings: opens the device for a moment, claims nothing.
  int (*get_strings)(ftdi_context* context, libusb_device* device, char* manufacturer,
                     int manufacturer_size, char* description, int description_size, char* serial,
                     int serial_size);
  int (*open_chip)(ftdi_context* context, libusb_device* device);  // ftdi_usb_open_dev
  int (*close_chip)(ftdi_context* context);                        // ftdi_usb_close
  int (*set_bitmode)(ftdi_context* context, unsigned char mask, unsigned char mode);
  int (*set_latency_timer)(ftdi_context* context, unsigned char milliseconds);
  int (*set_baudrate)(ftdi_context* context, int baudrate);
  int (*set_dtr_rts)(ftdi_context* context, int dtr, int rts);  // ftdi_setdtr_rts
  int (*read_data_set_chunksize)(ftdi_context* context, unsigned int size);
  int (*write_data)(ftdi_context* context, const unsigned char* data, int size);
  int (*read_data)(ftdi_context* context, unsigned char* data, int size);
  int (*read_eeprom)(ftdi_context* context);
  int (*eeprom_decode)(ftdi_context* context, int verbose);
  int (*get_eeprom_value)(ftdi_context* context, ftdi_eeprom_value name, int* value);
  const char* (*error_string)(ftdi_context* context);  // ftdi_get_error_string

  // libusb, on a device libftdi's enumeration found.
  int (*open_handle)(libusb_device* device, libusb_device_handle** handle);  // libusb_open
  void (*close_handle)(libusb_device_handle* handle);                        // libusb_close
  int (*device_descriptor)(libusb_device* device, libusb_device_descriptor* descriptor);
  uint8_t (*bus_number)(libusb_device* device);
  uint8_t (*device_address)(libusb_device* device);
};

// The table in use; it starts out as RealFtdiCalls().
FtdiCalls& Ftdi();
const FtdiCalls& RealFtdiCalls();

}  // namespace hardware
