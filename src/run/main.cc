// kel_lst: writes the board's master list of files and its bulletin.
#include <cstdio>
#include <cstring>

#include "console/status_screen.h"
#include "kel_version.h"
#include "platform/clock.h"
#include "platform/command.h"
#include "platform/signals.h"
#include "run/run.h"
#include "screen/screen.h"
#include "screen/terminal.h"

namespace {

void printUsage(std::FILE* to) {
  std::fputs(
      "Usage: kel_lst\n"
      "Writes the board's Master List of Files and its bulletin, as kel_lst.cfg in\n"
      "the current directory says, then compresses the list with the chosen\n"
      "archiver. Without kel_lst.cfg it asks the set-up questions first.\n"
      "\n"
      "  --help     show this text\n"
      "  --version  show the version\n"
      "\n"
      "Exit status: 0 when the run completed, 1 when it failed, 2 for a bad\n"
      "command line.\n",
      to);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      printUsage(stdout);
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::printf("kel_lst %s\n", KEL_VERSION);
      return 0;
    }
    std::fprintf(stderr, "kel_lst: unexpected argument: %s\n", argv[1]);
    std::fputs("Usage: kel_lst (try kel_lst --help)\n", stderr);
    return 2;
  }

  kel::installTerminationHandlers();
  kel::screen::Screen screen;
  // Without a terminal (cron, a pipe) the run goes on with no screen output.
  std::string noTerminal;
  std::unique_ptr<kel::screen::Terminal> terminal = kel::screen::openTerminal(&noTerminal);
  kel::StatusScreen status(screen, terminal.get());
  kel::SystemClock clock;
  kel::ShellInterpreter shell(kel::helperDirectory());
  kel::RunEnvironment env{clock, shell, status, terminal.get()};
  kel::RunReport report;

  int exitStatus = kel::runKelList(env, &report);

  // Messages only once the terminal is the user's again.
  if (terminal) terminal->restore();
  if (report.signal != 0) kel::endBySignal(report.signal);
  if (!report.error.empty()) std::fprintf(stderr, "kel_lst: %s\n", report.error.c_str());
  for (const std::string& w : report.warnings) {
    std::fprintf(stderr, "kel_lst: warning: %s\n", w.c_str());
  }
  return exitStatus;
}
