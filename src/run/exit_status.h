// The process's exit status.
#pragma once

namespace kel {

// A termination signal that ends the run ends the process as that signal
// would (the shell sees 128 + its number). Plain numbers where they meet
// the shell's, so the two read alike.
enum ExitStatus : int {
  kExitCompleted = 0,  // tonight's documents are in place (or --help, --version written)
  kExitFailed = 1,     // last night's documents stay
  kExitUsage = 2,      // a bad command line: nothing was started
};

}  // namespace kel
