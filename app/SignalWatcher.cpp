#include "SignalWatcher.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <time.h>
#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "TForm1.h"

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// As many of them as a user can stack up: more would be a loop, not a user.
constexpr int kMostWindowsOnTop = 16;

int write_end = -1;
struct sigaction previous[sizeof kSignals / sizeof kSignals[0]];
bool taken[sizeof kSignals / sizeof kSignals[0]];
// A logout sends SIGHUP and SIGTERM close together, and a shutdown may repeat its signal: what
// comes this soon after the first signal is the same ending.
constexpr int64_t kSameEndingNs = 1'000'000'000;
// The first signal's time on the monotonic clock, 0 before it; set by the first, read by the
// later ones.
std::atomic<int64_t> first_signal_ns = 0;
static_assert(std::atomic<int64_t>::is_always_lock_free, "the handler uses it");

constexpr char kSecondSignal[] =
    "velkor: a second signal while closing; ending at once, the running sweep's CSV as far as "
    "it was written\n";

// Never 0: the clock counts from the boot.
int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Only what is safe in a handler: the clock and one write, errno kept; or one write and _exit.
// Each line of the journal went in with one write(), so it holds whole lines either way.
void OnSignal(int signal_number) {
  const int saved = errno;
  const int64_t now = MonotonicNs();
  int64_t first = 0;
  if (first_signal_ns.compare_exchange_strong(first, now)) {
    const unsigned char which = static_cast<unsigned char>(signal_number);
    [[maybe_unused]] const ssize_t ignored = write(write_end, &which, 1);
  } else if (now - first >= kSameEndingNs) {
    [[maybe_unused]] const ssize_t said =
        write(STDERR_FILENO, kSecondSignal, sizeof kSecondSignal - 1);
    _exit(128 + signal_number);
  }
  errno = saved;
}

}  // namespace

SignalWatcher::SignalWatcher(std::function<void()> end) : end_(std::move(end)) {
  if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::perror("velkor: a pipe for the signals");
    std::abort();
  }
  write_end = pipe_[1];
  first_signal_ns = 0;
  notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &SignalWatcher::Arrived);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], nullptr, &previous[i]);
    taken[i] = previous[i].sa_handler != SIG_IGN;
    if (!taken[i]) continue;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // The bus thread may be the one the signal lands on: its calls go on.
    action.sa_flags = SA_RESTART;
    sigaction(kSignals[i], &action, nullptr);
  }
}

SignalWatcher::~SignalWatcher() {
  // After a signal the process is ending by it: the rest of a burst, which may come while it
  // ends, stays the same ending.
  const bool ending = first_signal_ns != 0;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    if (taken[i] && !ending) sigaction(kSignals[i], &previous[i], nullptr);
  }
  notifier_.reset();
  write_end = -1;
  close(pipe_[0]);
  close(pipe_[1]);
}

void SignalWatcher::Arrived() {
  unsigned char which = 0;
  while (read(pipe_[0], &which, 1) == 1) {
  }
  end_();
}

void CloseEverything(TForm1* window) {
  window->ClosingBySignal();
  for (int i = 0; i < kMostWindowsOnTop; ++i) {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      popup->close();
    } else if (QWidget* modal = QApplication::activeModalWidget()) {
      if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
      } else {
        modal->close();
      }
    } else {
      break;
    }
  }
  window->close();
}
