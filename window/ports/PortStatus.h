// What the window knows about each port's state: the port library's lines and the window's
// own interface checks, in the order they happened. Shown in the port buttons' tooltips, at
// the top of their menus and in the message after a failed search.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "PortServices.h"

class PortStatus {
 public:
  PortStatus(const PortServices& ports, std::function<QDateTime()> now);

  // A mark for SearchReasons: taken before a search.
  uint64_t Mark() const;
  // Called after an interface check of COM<port> that began at `since` (a Mark), with its
  // diagnosis ("" when it passed).
  void Checked(int port, uint64_t since, const std::string& diagnosis);

  // "COM1: <device>, <time> <last thing said>", then the last loss when something came after
  // it, then whether HARDWARE_COMn names the port. Plain text.
  QStringList StateLines(int port) const;

  // What the port library said about COM1 and COM2 since `mark`, a line in words for a port
  // that opened but failed its check, and what to do in the window.
  QString SearchReasons(uint64_t mark) const;

 private:
  struct Check {
    uint64_t since = 0;  // the library's line count when the check began
    uint64_t mark = 0;   // ... and when it ended
    QDateTime at;
    std::string diagnosis;
    bool opened = false;
  };

  QString When(const QDateTime& at) const;
  QString CheckText(const Check& check) const;

  const PortServices& ports_;
  std::function<QDateTime()> now_;
  std::map<int, Check> checks_;
};
