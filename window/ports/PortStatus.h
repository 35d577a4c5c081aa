// What the window knows about each port's state: the port library's lines and the window's
// own interface checks, in the order they happened. Shown in German in the port buttons'
// tooltips, at the top of their menus and in the message after a failed search.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "GermanReport.h"
#include "PortServices.h"

// What one interface check of a port found.
struct PortCheckResult {
  uint64_t since = 0;     // the library's line count when the check began
  uint64_t mark = 0;      // ... and when it ended
  QDateTime at;           // when it ended
  std::string diagnosis;  // "" when it passed
  bool opened = false;    // the port's open succeeded
};

class PortStatus {
 public:
  PortStatus(const PortServices& ports, std::function<QDateTime()> now);

  // A check of COM<port> is asked for; until it ends, the state line says so.
  void CheckAsked(int port);
  // It ended with `result`, or without one for a port the search did not reach.
  void CheckEnded(int port, const std::optional<PortCheckResult>& result);

  // "COM1: <device>, <time> <last thing said>", or "Interface wird geprüft…" while a check is
  // asked for; then the last loss when something came after it, the direct item of an FTDI
  // chip behind a tty, then whether HARDWARE_COMn names the port. Plain text, for the tooltip
  // or the top of the port's menu.
  QStringList StateLines(int port, Where where) const;

  // What the port library said before line `until` (a search's marks): about no one port in
  // this run, about COM1 and COM2 from line `since` on; a line in words for a port that opened
  // but failed its check; and what to do in the window.
  QString SearchReasons(uint64_t since, uint64_t until) const;

 private:
  using Check = PortCheckResult;

  QString When(const QDateTime& at) const;
  QString CheckText(const Check& check) const;

  const PortServices& ports_;
  std::function<QDateTime()> now_;
  std::map<int, Check> checks_;
  std::map<int, int> checking_;  // checks asked for and not ended, per port
};
