// What the window takes from its surroundings besides the bus: the local clock, the modal
// message and the port library's view of the ports. Tests put their own in, to fix the time
// Reset reads, to stand in for the message or for the devices present.
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

#include "PortServices.h"

class QWidget;

struct WindowServices {
  // The current time; it is shown in the time zone it carries.
  std::function<QDateTime()> now;
  // Shows text, and below it the informative text, with an OK button and returns once it is
  // closed; the event loop runs meanwhile.
  std::function<void(QWidget* parent, const QString& text, const QString& informative)>
      show_message;
  // The devices, the port map and what the port library said; the library's own unless set.
  PortServices ports;
};

// The local clock, a real message box and the port library.
WindowServices DesktopServices();
