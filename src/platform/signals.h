// Termination signals (SIGINT, SIGTERM, SIGHUP) are caught rather than left
// to kill the program, so that a run can end in order: the terminal given
// back, temporaries removed, the previous documents untouched.
//
// The handlers only record the signal. They are installed without
// SA_RESTART, so a blocking read, write or wait returns early; the platform
// layer's loops then stop retrying, and the run checks pendingTermination()
// and ends.
#pragma once

#include <csignal>

namespace kel {

namespace detail {
// Set by the handlers; read on every record, so the read is inline.
extern volatile std::sig_atomic_t caughtSignal;
}  // namespace detail

void installTerminationHandlers();
// The signal caught, or 0.
inline int pendingTermination() { return detail::caughtSignal; }

// Runs `call(arg)`, a system call that may wait without end (opening or
// reading a named pipe), so that a termination signal that came before it,
// or comes while it waits, makes it return -1 with errno EINTR. Closes the
// gap between checking pendingTermination() and entering the call.
long interruptibleCall(long (*call)(void*), void* arg);
// After the orderly end: ends the process by the same signal, so the caller
// (a shell, cron) sees how it ended.
[[noreturn]] void endBySignal(int signal);

}  // namespace kel
