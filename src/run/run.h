// The run from start to end: settings, the two documents, one category pass
// per Category File line, the totals and the end of the run.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/status_screen.h"
#include "documents/count_format.h"
#include "platform/clock.h"
#include "platform/command.h"
#include "platform/dos_names.h"
#include "run/check_report.h"
#include "run/exit_status.h"
#include "run/options.h"
#include "run/summary.h"
#include "screen/keyboard.h"
#include "text/warnings.h"

namespace kel {

// What a run has to tell after it ended: an error ("what: file: reason") and
// the warnings. The warnings are told in the order of the run's steps: the
// settings', the Category File's lines up to its first category, the
// database's (where a run on DOS read it, at the first category), the
// Category File's later lines, then those of the documents, the sorters
// and the end of the run.
struct RunReport {
  std::string error;
  Warnings warnings;
  int signal = 0;  // the termination signal that ended the run, or 0
};

// What the run talks to, and what main learnt of the terminal; the
// command line's options come beside it, as main parsed them.
struct RunEnvironment {
  Clock& clock;
  CommandInterpreter& commands;
  StatusScreen& status;
  // The operator's keyboard, or null when there is no terminal: the set-up
  // questions cannot be asked then.
  screen::Keyboard* keyboard = nullptr;
  // Told each category's line as its pass completes, "12/602 CPM\ZCPR33:
  // 112 files, 1,234,567 bytes" ("12 ..." when the number of categories is
  // not known beforehand); null when nobody asked.
  std::function<void(const std::string&)> categoryDone = nullptr;
  // Why the terminal the program runs on could not be used (an unknown
  // TERM), or empty.
  std::string terminalProblem = {};
};


// --check: the run's reading of kel_lst.cfg and of every input, without
// writing anything and without the sorter or the archiver. Fills *findings;
// returns kExitCompleted when a run would complete without a warning,
// kExitFailed otherwise (report->signal set when a signal ended the check).
ExitStatus checkKelList(const RunOptions& options, RunEnvironment& env, RunReport* report,
                        CheckFindings* findings);

// Runs in the current directory. Returns kExitCompleted or kExitFailed; a run that a
// termination signal ended has failed, with report->signal set. The error and
// the warnings are left in *report for the caller to print once the terminal
// is given back; a run that completed fills *summary when given.
ExitStatus runKelList(const RunOptions& options, RunEnvironment& env, RunReport* report,
                      RunSummary* summary = nullptr);

}  // namespace kel
