// The command line: GNU-style options that never change kel_lst.cfg's lines
// or what a plain run writes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/dos_names.h"
#include "run/exit_status.h"

namespace kel {

struct RunOptions {
  bool help = false;
  bool version = false;
  // -C DIR, in the order given: each taken from the one before, as with
  // make and git.
  std::vector<std::string> directories;
  // --drive C:=DIR, one per drive letter; DIR made absolute, so that a later
  // change of directory does not move the drive.
  std::vector<DriveMapping> drives;
  // Progress on standard error: a line per category without a terminal,
  // and a closing summary.
  bool verbose = false;
  // --utf8 FILE: the list's UTF-8 copy, written with the documents.
  std::string utf8Copy;
  // --check: read everything, write nothing, report on standard output.
  bool check = false;
  // --new-since DATE --new-list FILE, both or neither: the new-files list.
  // DATE may be a number of days before today, made a day by
  // resolveNewSince.
  std::optional<LocalDate> newSince;
  std::optional<int> newSinceDays;
  std::string newList;
  // --html FILE, --json FILE: the list for the board's web site.
  std::string html, json;
  // Any warning fails the run, before the documents are put in place: for
  // a cron job judged by its exit status.
  bool strict = false;
  // -j N (--jobs=N): sorters of different categories at work at a time;
  // 0, the default: as many as the processors the run may use. 1 is one
  // category after another, in the board directory's work files.
  int jobs = 0;
};

// What parsing the command line came to: run (with the options), or stop
// at once with `exitStatus` after the message (kExitUsage for a usage error).
struct CommandLine {
  RunOptions options;
  bool stop = false;
  ExitStatus exitStatus = kExitCompleted;
  std::string error;  // without the program's name; empty unless a usage error
};

CommandLine parseCommandLine(int argc, char **argv);

// --new-since's number of days as the day it names, counted from `today`.
void resolveNewSince(RunOptions& options, const LocalDate& today);

}  // namespace kel
