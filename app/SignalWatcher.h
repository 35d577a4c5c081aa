// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C, a closed terminal) end the program
// as closing its window does, through the event loop: the handler only writes the signal to a
// pipe, and a QSocketNotifier on the window's thread reads it there. A signal that was ignored
// when the program started stays ignored, so `nohup velkor &` keeps running. A signal that
// comes before the watcher exists ends the program at once, as it always would.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;
class QWidget;

// One at a time.
class SignalWatcher : public QObject {
  Q_OBJECT

 public:
  // On the first of the signals, `end` runs on this thread; later ones do nothing more.
  explicit SignalWatcher(std::function<void()> end);
  // The signals it took over get back what they had.
  ~SignalWatcher() override;
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

 private:
  void Arrived();

  std::function<void()> end_;
  bool ended_ = false;
  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
};

// What a signal does to the window: menus and modal boxes or dialogs first, then the window,
// which ends the sweep and saves it when every sweep is saved.
void CloseEverything(QWidget* window);
