// Counts the events of type QEvent::User posted to it: a test that posts some and lets the
// event loop run sees whether the thread that should answer them did.
#pragma once

#include <QEvent>
#include <QObject>

namespace fake {

class EventCounter : public QObject {
 public:
  int handled = 0;

 protected:
  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QObject::event(event);
    ++handled;
    return true;
  }
};

}  // namespace fake
