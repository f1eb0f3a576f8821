// The run from start to end: settings, the two documents, one category pass
// per Category File line, the totals and the end of the run.
#pragma once

#include "console/status_screen.h"
#include "packaging/finish_run.h"
#include "platform/clock.h"
#include "platform/command.h"
#include "screen/keyboard.h"

namespace kel {

inline constexpr const char* kConfigFile = "kel_lst.cfg";

struct RunEnvironment {
  Clock& clock;
  CommandInterpreter& commands;
  StatusScreen& status;
  // The operator's keyboard, or null when there is no terminal: the set-up
  // questions cannot be asked then.
  screen::Keyboard* keyboard = nullptr;
};

// Runs in the current directory. Returns the exit status: 0 when the run
// completed, 1 when it failed, 128 + the signal when one ended it. The error
// and the warnings are left in *report for the caller to print once the
// terminal is given back.
int runKelList(RunEnvironment& env, RunReport* report);

}  // namespace kel
