// The clock of the golden files (1992-12-21 21:05:00, local time) for a
// program a test starts. The faketime library is preloaded with its
// setting in the environment; the faketime command is not used, since it
// keeps a shared-memory pair per process id in /dev/shm that a killed run
// leaves behind, and a later command given the same id then refuses to run.
#pragma once

#include <string>
#include <vector>

namespace kel::testing {

// "NAME=value" settings to add to the started program's environment. The
// clock is an offset from now, so the run's helpers keep the same time.
// `laterDays`: that many days after the golden files' day, at the same hour.
std::vector<std::string> fixedClockEnv(int laterDays = 0);

// The same as a shell command's prefix: "NAME='value' ... " (a sanitizer
// build let the preloaded library come first).
std::string fixedClockPrefix();

}  // namespace kel::testing
