#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "platform/signals.h"

namespace kel {

namespace detail {
volatile std::sig_atomic_t caughtSignal = 0;
volatile std::sig_atomic_t childSignals = 0;
}  // namespace detail

namespace {
using detail::caughtSignal;

// SIGPIPE too: standard error piped into `head -1` ends a run as SIGTERM
// does, in order, not in the middle of its work.
constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

void record(int sig) {
  // The first signal wins: SIGINT followed by SIGTERM still reads as SIGINT.
  if (caughtSignal == 0) caughtSignal = sig;
}

// So that SIGCHLD ends a wait, and tells that one came; waitpid tells what
// happened.
void childChanged(int) { detail::childSignals = detail::childSignals + 1; }
}  // namespace

void installTerminationHandlers() {
  struct sigaction sa {};
  sa.sa_handler = record;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: blocking calls return with EINTR
  for (int sig : kTerminationSignals) {
    struct sigaction inherited {};
    if (sigaction(sig, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

void watchChildren() {
  struct sigaction current {};
  if (sigaction(SIGCHLD, nullptr, &current) == 0 && current.sa_handler == childChanged) return;
  struct sigaction sa {};
  sa.sa_handler = childChanged;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;  // no flag against stops: a stopped child is seen
  sigaction(SIGCHLD, &sa, nullptr);
}

SignalsHeld::SignalsHeld() {
  sigemptyset(&held_);
  for (int sig : kTerminationSignals) sigaddset(&held_, sig);
  sigaddset(&held_, SIGCHLD);
  sigprocmask(SIG_BLOCK, &held_, &previous_);
  // Starting from the caller's mask keeps other signals blocked during a wait as they were
  // outside.
  during_ = previous_;
  for (int sig : kTerminationSignals) sigdelset(&during_, sig);
  sigdelset(&during_, SIGCHLD);
}

SignalsHeld::~SignalsHeld() {
  int saved = errno;
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
  errno = saved;
}

namespace {
// 1500 gives 1 s and 500,000,000 ns; a negative n gives no valid time, so waitReadable() passes a
// null pointer instead.
timespec millis(int n) { return timespec{n / 1000, (n % 1000) * 1'000'000L}; }
}  // namespace

int SignalsHeld::waitReadable(int fd, int timeoutMillis) {
  if (caughtSignal != 0) {
    errno = EINTR;
    return -1;
  }
  pollfd p{fd, POLLIN, 0};
  const timespec limit = millis(timeoutMillis);
  return ppoll(&p, 1, timeoutMillis >= 0 ? &limit : nullptr, &during_);
}

int SignalsHeld::waitReadable(pollfd* fds, size_t count, int timeoutMillis) {
  if (caughtSignal != 0) {
    errno = EINTR;
    return -1;
  }
  const timespec limit = millis(timeoutMillis);
  return ppoll(fds, count, timeoutMillis >= 0 ? &limit : nullptr, &during_);
}

void SignalsHeld::waitForSignal(int timeoutMillis) {
  if (caughtSignal != 0) return;
  if (timeoutMillis < 0) {
    sigsuspend(&during_);
    return;
  }
  const timespec limit = millis(timeoutMillis);
  ppoll(nullptr, 0, &limit, &during_);
}

void endBySignal(int sig) {
  if (sig == SIGQUIT) {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
  }
  // The default action and the unblocking must both precede raise(): the handler would merely
  // record the signal, and a blocked one would stay pending.
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

}  // namespace kel
