// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C, a closed terminal) end the program
// as closing its window does, through the event loop: the handler only writes the signal to a
// pipe, and a QSocketNotifier on the window's thread reads it there. Signals within 1 s of the
// first, as a logout sends them, are the same ending. A later one while the program closes
// ends it at once, in the handler: closing waits for the saver and the bus thread with no
// event loop running, so the pipe would not be read. A signal that was ignored
// when the program started stays ignored, so `nohup velkor &` keeps running. A signal that
// comes before the watcher exists ends the program at once, as it always would.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;
class TForm1;

// One at a time.
class SignalWatcher : public QObject {
  Q_OBJECT

 public:
  // On the first of the signals, `end` runs on this thread; those within 1 s of it do nothing
  // more, and one after that ends the process with one line on stderr and the status 128 +
  // its number.
  explicit SignalWatcher(std::function<void()> end);
  // The signals it took over get back what they had, unless one of them has come: then its
  // handler stays until the process has ended.
  ~SignalWatcher() override;
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

 private:
  void Arrived();

  std::function<void()> end_;
  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
};

// What a signal does to the window: it opens nothing more, since nobody may be there to
// answer; menus and modal boxes or dialogs are closed first, then the window, which ends the
// sweep and saves it when every sweep is saved.
void CloseEverything(TForm1* window);
