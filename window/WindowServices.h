// What the window takes from its surroundings: the local clock, the modal message, the port
// library's view of the ports, the dialogs of saving, the clock the sweep counts its time on,
// and what runs its bus work. Tests put their own in, to fix the time Reset reads, to stand in
// for the message, the devices present or the dialogs, to run the sweep on the port library's
// clock, or to run the bus on a thread of its own.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "BusExecutor.h"
#include "PortServices.h"
#include "SweepClock.h"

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
  // Windows that never save may leave the members below out.
  // Asks for the path to save under, offering `suggested`; empty when the user cancels. It
  // never asks about files that exist: the caller does, once for the pair.
  std::function<QString(QWidget* parent, const QString& suggested)> save_file_name = {};
  // Asks for a folder, starting in `start`; empty when the user cancels.
  std::function<QString(QWidget* parent, const QString& start)> choose_folder = {};
  // Asks `question` with the answers replace and cancel; true for replace.
  std::function<bool(QWidget* parent, const QString& question)> confirm_replace = {};
  // Microseconds on the clock that places each sample in its column; only differences mean
  // anything. Services that leave it out count on the boot-time clock. The bus thread's grid
  // keeps the time of the clock it was made with: the same one.
  std::function<int64_t()> sweep_now_us = BootTimeUs;
  // Runs the bus work: at once on the window's thread unless given the bus thread. `now`,
  // `sweep_now_us` and the port library's `said_so_far` and `opened` are called where the
  // bus work runs.
  std::shared_ptr<BusExecutor> bus = std::make_shared<InlineExecutor>();
};

// The local clock, a real message box, the port library, the platform's file dialogs, the
// boot-time clock, and the bus at once on the window's thread until the program gives it one
// of its own.
WindowServices DesktopServices();
