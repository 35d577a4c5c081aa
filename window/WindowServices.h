// What the window takes from its surroundings besides the bus: the local clock, the modal
// message and the clock the sweep counts its time on. Tests put their own in, to fix the time
// Reset reads, to stand in for the message or to run the sweep on the port library's clock.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

// Microseconds on CLOCK_BOOTTIME: it runs on while the machine sleeps, and setting the wall
// clock does not move it.
int64_t BootTimeUs();

struct WindowServices {
  // The current time; it is shown in the time zone it carries.
  std::function<QDateTime()> now;
  // Shows text with an OK button and returns once it is closed; the event loop runs meanwhile.
  std::function<void(QWidget* parent, const QString& text)> show_message;
  // Microseconds on the clock that places each sample in its column; only differences mean
  // anything. Services that leave it out count on the boot-time clock.
  std::function<int64_t()> sweep_now_us = BootTimeUs;
};

// The local clock, a real message box and the boot-time clock.
WindowServices DesktopServices();
