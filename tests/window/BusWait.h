// For tests of the window on the bus thread: waits, with the event loop running, until the
// window has had every answer it asked the bus for. Only after something was asked.
#pragma once

#include <QSignalSpy>

#include "TForm1.h"

inline bool WaitUntilBusIdle(TForm1& form) {
  QSignalSpy idle(&form, &TForm1::BusIdle);
  return idle.wait(30'000);
}
