// Termination signals (SIGINT, SIGTERM, SIGHUP) are caught rather than left
// to kill the program, so that a run can end in order: the terminal given
// back, temporaries removed, the previous documents untouched.
//
// The handlers only record the signal. They are installed without
// SA_RESTART, so a blocking read, write or wait returns early; the platform
// layer's loops then stop retrying, and the run checks pendingTermination()
// and ends.
#pragma once

namespace kel {

void installTerminationHandlers();
// The signal caught, or 0.
int pendingTermination();
// After the orderly end: ends the process by the same signal, so the caller
// (a shell, cron) sees how it ended.
[[noreturn]] void endBySignal(int signal);

}  // namespace kel
