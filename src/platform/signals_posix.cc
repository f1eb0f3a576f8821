#include <setjmp.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <initializer_list>

#include "platform/signals.h"

namespace kel {

namespace detail {
volatile std::sig_atomic_t caughtSignal = 0;
}  // namespace detail

namespace {
using detail::caughtSignal;
volatile sig_atomic_t armed = 0;
sigjmp_buf waiting;

void record(int sig) {
  if (caughtSignal == 0) caughtSignal = sig;
  if (armed) {
    armed = 0;
    siglongjmp(waiting, 1);
  }
}
}  // namespace

void installTerminationHandlers() {
  struct sigaction sa {};
  sa.sa_handler = record;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: blocking calls return with EINTR
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}


long interruptibleCall(long (*call)(void*), void* arg) {
  if (sigsetjmp(waiting, 1) != 0) {  // the handler jumped out of the call
    errno = EINTR;
    return -1;
  }
  armed = 1;
  if (caughtSignal != 0) {
    armed = 0;
    errno = EINTR;
    return -1;
  }
  long result = call(arg);
  int saved = errno;
  armed = 0;
  errno = saved;
  return result;
}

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
