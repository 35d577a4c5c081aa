// What the window takes from its surroundings besides the bus: the local clock and the modal
// message. Tests put their own in, to fix the time Reset reads or to stand in for the message.
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

class QWidget;

struct WindowServices {
  // The current time; it is shown in the time zone it carries.
  std::function<QDateTime()> now;
  // Shows text with an OK button and returns once it is closed; the event loop runs meanwhile.
  std::function<void(QWidget* parent, const QString& text)> show_message;
};

// The local clock and a real message box.
WindowServices DesktopServices();
