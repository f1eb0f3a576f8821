#include <signal.h>
#include <unistd.h>

#include <initializer_list>

#include "platform/signals.h"

namespace kel {

namespace {
volatile sig_atomic_t caught = 0;

void record(int sig) {
  if (caught == 0) caught = sig;
}
}  // namespace

void installTerminationHandlers() {
  struct sigaction sa {};
  sa.sa_handler = record;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: blocking calls return with EINTR
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

int pendingTermination() { return caught; }

void endBySignal(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

}  // namespace kel
