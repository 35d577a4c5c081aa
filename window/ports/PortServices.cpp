/*
 * Wraps the port library's hardware calls as the port_library functions that PortServices uses by
 * default, turning its devices, mappings and lines into Qt types. Devices and direct chips go
 * through Device and Shown. The library's lines go through Said, which turns each time point into
 * a QDateTime and puts each report behind a shared const pointer. A setting that cannot be kept is
 * written to stderr in English and returned in German for the window.
 */
#include "PortServices.h"

#include <QInputDialog>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "BusSeams.h"
#include "EnglishReport.h"
#include "ErrorWords.h"
#include "KeepWords.h"
#include "LineCalls.h"
#include "PortLibrary.h"
#include "PortLog.h"
#include "PortMap.h"
#include "RecorderConfig.h"
#include "SerialDevices.h"

namespace port_library {

std::shared_ptr<hardware::PortLibrary> Begin() {
  return std::make_shared<hardware::PortLibrary>();
}

namespace {

// The line's time is cut to whole milliseconds since the epoch, because that is what
// QDateTime::fromMSecsSinceEpoch takes. The report is copied once into a shared const object, so
// copies of the PortSaid share it.
PortSaid Said(const hardware::PortLine& line) {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(line.at.time_since_epoch()).count();
  return PortSaid{.index = line.index,
                  .port = line.port,
                  .device = line.device,
                  .report = std::make_shared<const hardware::PortReport>(line.report),
                  .at = QDateTime::fromMSecsSinceEpoch(ms)};
}

// A chip in words: how it is reached, or why it cannot be.
QString Shown(const hardware::SerialDevice& device) {
  // A device with no listed chip shows the library's own text. EACCES is worded as the missing
  // udev rule, and any other error code is given through ErrorInGerman inside the parentheses.
  if (!device.chip) return QString::fromStdString(device.shown);
  const hardware::ListedChip& chip = *device.chip;
  if (!device.usable) {
    const QString why = chip.error == EACCES ? QString("kein Zugriff, die udev-Regel fehlt")
                                             : "lässt sich nicht öffnen " +
                                                   QString("(%1)").arg(ErrorInGerman(chip.error));
    return QString("FTDI-Chip (USB-Bus %1, Gerät %2) direkt über USB: %3")
        .arg(chip.bus)
        .arg(chip.address)
        .arg(why);
  }
  // A usable chip is shown as its product and serial joined by a space, followed by the dash
  // phrase.
  return QString::fromStdString(chip.product + " " + chip.serial) + " – direkt über USB";
}

PortDevice Device(const hardware::SerialDevice& device) {
  return PortDevice{
      .path = QString::fromStdString(device.path), .shown = Shown(device), .usable = device.usable};
}

}  // namespace

std::vector<PortDevice> Devices() {
  std::vector<PortDevice> devices;
  for (const hardware::SerialDevice& device : hardware::ListSerialDevices()) {
    devices.push_back(Device(device));
  }
  return devices;
}

std::optional<PortDevice> DirectChip(const QString& device) {
  // Nothing is returned when the library finds no chip behind the device path, so the status shows
  // no FTDI hint for that port.
  const std::optional<hardware::SerialDevice> chip = hardware::DirectChipOf(device.toStdString());
  if (!chip) return std::nullopt;
  return Device(*chip);
}

PortMapped Mapped(int port) {
  const hardware::PortMapping mapping = hardware::MappingForPort(port);
  // chosen is true only for a mapping whose source is kChosen; every other source leaves it false.
  return PortMapped{.device = QString::fromStdString(mapping.device),
                    .shown = QString::fromStdString(hardware::ShownDevice(mapping.device)),
                    .chosen = mapping.source == hardware::PortSource::kChosen,
                    .environment_set = mapping.environment_set};
}

bool Choose(int port, const QString& device) {
  return hardware::ChooseDeviceForPort(port, device.toStdString());
}

uint64_t SaidSoFar() {
  return hardware::PortLinesSoFar();
}

std::vector<PortSaid> SaidSince(int port, uint64_t mark) {
  std::vector<PortSaid> said;
  for (const hardware::PortLine& line : hardware::PortLinesSince(port, mark)) {
    said.push_back(Said(line));
  }
  return said;
}

std::optional<PortSaid> LastLoss(int port) {
  const std::optional<hardware::PortLine> loss = hardware::LastPortLoss(port);
  if (!loss) return std::nullopt;
  return Said(*loss);
}

std::optional<PortSaid> ReadCost(const QString& device) {
  const std::optional<hardware::PortLine> cost = hardware::LastReadCost(device.toStdString());
  if (!cost) return std::nullopt;
  return Said(*cost);
}

std::optional<bool> Opened(int port) {
  return hardware::PortOpened(port);
}

uint64_t UnreachedLineCalls() {
  return hardware::UnreachedLineCalls();
}

void RunRead(const std::function<void()>& read) {
  hardware::RunRead(read);
}

bool RunReadHeld(const std::function<void()>& read) {
  return hardware::RunReadHeld(read);
}

void ClosePorts() {
  hardware::ClosePorts();
}

bool Envelope() {
  return hardware::ReadEnvelopeSetting();
}

QString KeepEnvelope(bool on) {
  // An empty QString means the setting was kept. Otherwise the English reason goes to stderr with
  // the on or off value, and the German text is returned.
  const std::optional<hardware::report::KeepProblem> why = hardware::KeepEnvelopeSetting(on);
  if (!why) return {};
  std::fprintf(stderr, "velkor: envelope=%s is not kept for the next start: %s\n",
               on ? "on" : "off", hardware::KeepProblemText(*why).c_str());
  return GermanKeepText(*why);
}

std::optional<QString> AskPath(QWidget* parent, int port, const QString& current) {
  bool ok = false;
  const QString path =
      QInputDialog::getText(parent, QString("COM%1").arg(port),
                            QString("Gerät für COM%1:").arg(port), QLineEdit::Normal, current, &ok);
  // A cancel and an empty entry both give nothing, so AskAndChoose never passes an empty path to
  // Choose.
  if (!ok || path.isEmpty()) return std::nullopt;
  return path;
}

}  // namespace port_library
