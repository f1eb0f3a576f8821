// Termination signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE) are
// caught rather than left to kill the program, so that a run can end in
// order: the terminal given back, the journal rolled back, the previous
// documents untouched. One the program was started with ignored (nohup) stays ignored.
//
// The handlers only record the signal. They are installed without
// SA_RESTART, so a blocking read or write returns early; the platform
// layer's loops then stop retrying, and the run checks pendingTermination()
// and ends. Waits that may last (a named pipe, a helper program) go through
// SignalsHeld, which lets no signal slip in between the check and the wait.
#pragma once

#include <poll.h>
#include <signal.h>

#include <csignal>
#include <thread>
#include <utility>

namespace kel {

namespace detail {
// Set by the handlers; read on every record, so the read is inline.
extern volatile std::sig_atomic_t caughtSignal;
// Counted by the SIGCHLD handler.
extern volatile std::sig_atomic_t childSignals;
}  // namespace detail

void installTerminationHandlers();
// The signal caught, or 0.
inline int pendingTermination() { return detail::caughtSignal; }

// While alive, the termination signals and SIGCHLD are held back; the
// waits below let them in only while they wait, so one that came after the
// last check of pendingTermination() ends the wait at once.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

  // Until `fd` has something to read (or its writer has gone). -1 with
  // errno EINTR when a signal came first (see pendingTermination()); 0
  // when `timeoutMillis` (-1: no limit) passed first.
  int waitReadable(int fd, int timeoutMillis = -1);
  // The same for several: until one of `fds` has something to read.
  int waitReadable(pollfd* fds, size_t count, int timeoutMillis = -1);
  // Until a signal comes: a termination signal, or SIGCHLD (a child ended
  // or stopped; see watchChildren); or until `timeoutMillis` have passed.
  void waitForSignal(int timeoutMillis = -1);
  // Runs `f` with the signals let in as outside, so that what may block in
  // it (a write to a stopped terminal) stays interruptible.
  template <typename F>
  void letIn(F&& f) {
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
    f();
    sigprocmask(SIG_BLOCK, &held_, nullptr);
  }

 private:
  sigset_t previous_, during_, held_;
};

// Starts `f` on a thread of its own that takes no signal, so that every
// one still reaches the thread that started it and ends its waits. Throws
// as std::thread does.
template <typename F>
std::thread threadTakingNoSignal(F&& f) {
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  try {
    std::thread t(std::forward<F>(f));
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return t;
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    throw;
  }
}

// Makes SIGCHLD come for children that end or stop, also when the program
// was started with it ignored (children would then vanish unwaited).
void watchChildren();
// How many times SIGCHLD has come since watchChildren(), wrapping: the same
// number twice means no child changed in between.
inline int childSignalsSeen() { return detail::childSignals; }

// After the orderly end: ends the process by the same signal, so the caller
// (a shell, cron) sees how it ended. (No core file for SIGQUIT: the board's
// directory is left as it was.)
[[noreturn]] void endBySignal(int signal);

}  // namespace kel
