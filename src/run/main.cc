// kel_lst: writes the board's master list of files and its bulletin.
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "console/status_screen.h"
#include "kel_version.h"
#include "platform/clock.h"
#include "platform/command.h"
#include "platform/file_ops.h"
#include "platform/signals.h"
#include "run/check_report.h"
#include "run/options.h"
#include "run/run.h"
#include "text/message_text.h"
#include "screen/screen.h"
#include "screen/terminal.h"

namespace {

void printUsage(std::FILE* to) {
  std::fputs(
      "Usage: kel_lst [OPTION]...\n"
      "Writes the list, bulletin and archive as kel_lst.cfg here says (asked if none).\n"
      "kel_lst.cfg lines: 1 BBS name, 2 Category File, 3 KEL file, 4 Directory Text\n"
      "  File, 5 compressed file less extension, 6 archiver (z ZIP, a ARC, l LZH,\n"
      "  p PAK), 7 y to delete the text once compressed, 8 bulletin, 9 BBS ad.\n"
      "Category File line: \"DIR\",\"COD\",\"Description\" (first, last comma split).\n"
      "KEL file line: name 0-12, size 13-20, date (MM-DD-YY) 23-30, description to\n"
      "  76, area code 77-79; a first line may name the next file as (NAME).\n"
      "Sorts with sort.exe (up to 700 files) or qsort.exe, archives with pkzip,\n"
      "  pkarc, lha or pak from " KEL_HELPERS_INSTALLED "; makes hold_fil and new_fil here.\n"
      "  -C, --directory=DIR   change to the board's directory DIR first: -C /srv/bbs\n"
      "      --check           read all, write nothing, report; exit 1 on a warning\n"
      "      --drive C:=DIR    DOS names on drive C: (C:\\BBS\\CATS.DAT) are in DIR\n"
      "      --verbose         progress by category and a summary on standard error\n"
      "      --utf8=FILE       also the list in UTF-8 (LF line ends): --utf8=files.txt\n"
      "      --html=FILE       also the list as a web page: --html=files.html\n"
      "      --json=FILE       also the list as JSON: --json=files.json\n"
      "      --new-since=DATE  with --new-list=FILE: also FILE, only files of DATE or\n"
      "      --new-list=FILE   later (--new-since=2026-12-01, or 7 for 7 days ago)\n"
      "      --strict          any warning fails the run; last night's documents stay\n"
      "  -j, --jobs=N          sort N categories at a time (default: the processors)\n"
      "  -h, --help            show this text (--version: the version)\n"
      "Exit status: 0 done (warnings on standard error), 1 failed (the reason on\n"
      "standard error; last night's documents stay), 2 bad usage. See kel_lst(1).\n",
      to);
}

// Standard output written for --help or --version must have reached its
// file: a full disk or a closed pipe is an error, as with GNU tools.
kel::ExitStatus flushedStatus() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return kel::kExitCompleted;
  std::fprintf(stderr, "kel_lst: write error: %s\n", std::strerror(errno));
  return kel::kExitFailed;
}

// The character set of the user's terminal, as the locale names it: what
// counts as a control byte in a message depends on it. The program's own
// locale is left as it is.
kel::MessageCharset localeCharset() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return kel::MessageCharset::kEightBit;
  const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
  freelocale(locale);
  return utf8 ? kel::MessageCharset::kUtf8 : kel::MessageCharset::kEightBit;
}

}  // namespace

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  kel::setMessageCharset(localeCharset());
  kel::CommandLine commandLine = kel::parseCommandLine(argc, argv);
  if (commandLine.stop) {
    std::fputs(kel::messageLine("", commandLine.error).c_str(), stderr);
    std::fputs("Usage: kel_lst [OPTION]... (try kel_lst --help)\n", stderr);
    return commandLine.exitStatus;
  }
  kel::SystemClock clock;
  kel::resolveNewSince(commandLine.options, clock.now().date);
  const kel::RunOptions& options = commandLine.options;
  if (options.help) {
    printUsage(stdout);
    return flushedStatus();
  }
  if (options.version) {
    std::printf(
        "kel_lst %s\n"
        "Copyright (C) 2026 the kel_lst authors.\n"
        "License MIT: <https://opensource.org/license/mit>.\n"
        "This is free software: you are free to change and redistribute it.\n"
        "There is NO WARRANTY, to the extent permitted by law.\n",
        KEL_VERSION);
    return flushedStatus();
  }

  // First of all, as with make and git: every name of the run is taken from
  // the board's directory.
  for (const std::string& dir : options.directories) {
    std::string reason;
    if (!kel::changeDirectory(dir, &reason)) {
      std::fputs(kel::messageLine("", "cannot change to directory: " + kel::quoteName(dir) +
                                          ": " + reason)
                     .c_str(),
                 stderr);
      return kel::kExitFailed;
    }
  }

  kel::installTerminationHandlers();
  kel::screen::Screen screen;
  // Without a terminal (cron, a pipe) the run goes on with no screen output.
  std::string noTerminal;
  // --check reports on standard output alone: no status screen.
  std::unique_ptr<kel::screen::Terminal> terminal =
      options.check ? nullptr : kel::screen::openTerminal(&noTerminal);
  kel::StatusScreen status(screen, terminal.get());
  kel::ShellInterpreter shell(kel::helperDirectory(KEL_HELPERS_FROM_BIN));
  kel::RunEnvironment env{clock, shell, status, terminal.get()};
  env.terminalProblem = noTerminal;
  const bool verbose = options.verbose;
  // On a terminal the status screen shows the progress.
  if (verbose && !terminal) {
    // The line holds the category's directory name: escaped.
    env.categoryDone = [](const std::string& line) {
      std::fprintf(stderr, "%s\n", kel::escapeControls(line).c_str());
    };
  }
  kel::RunReport report;
  kel::RunSummary summary;

  if (options.check) {
    kel::CheckFindings findings;
    kel::ExitStatus checked = kel::checkKelList(options, env, &report, &findings);
    if (report.signal != 0) kel::endBySignal(report.signal);
    std::fputs(kel::checkReportText(findings).c_str(), stdout);
    const kel::ExitStatus written = flushedStatus();
    return written == kel::kExitCompleted ? checked : written;
  }

  kel::ExitStatus exitStatus = kel::runKelList(options, env, &report, verbose ? &summary : nullptr);

  // Messages only once the terminal is the user's again.
  if (terminal) terminal->restore();
  if (report.signal != 0) kel::endBySignal(report.signal);
  // Messages carry names from the settings and the database: escaped. The
  // warnings came first; the error, when there is one, is the last line.
  for (const kel::Warning& w : report.warnings) {
    std::fputs(kel::messageLine("warning: ", w.text).c_str(), stderr);
  }
  if (!report.error.empty()) std::fputs(kel::messageLine("", report.error).c_str(), stderr);
  if (verbose && exitStatus == kel::kExitCompleted) {
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::fprintf(stderr, "%s; %.2f s\n", kel::escapeControls(kel::summaryLine(summary)).c_str(),
                 took.count());
  }
  return exitStatus;
}
