// The program as a process, on a copy of a small board that already holds
// last night's documents: a private install tree whose helpers a test may
// replace, the run with its exit status and messages, and what the board
// holds afterwards.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace kel::faults {

namespace fs = std::filesystem;

using testing::readFile;
using testing::writeFile;

// Every entry under a directory: a file's bytes, a link's target, or a
// mark for a directory or another kind.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshotOf(const fs::path& dir);

// The permission bits of every regular file under a directory (links not
// followed).
using Modes = std::map<std::string, unsigned>;
Modes modesOf(const fs::path& dir);

struct Outcome {
  int status = -1;   // as waitpid gives it
  std::string out;   // standard output
  std::string err;   // standard error
  long maxRssKb = 0;  // the program's own peak memory, sampled while it ran
  bool exited(int code) const;
  bool killedBy(int sig) const;
  std::string describe() const;  // for failure messages
};

struct Launch {
  // Run as an ordinary user (nobody) when the tests run as root, so that
  // permission bits count.
  bool unprivileged = false;
  rlim_t fileSizeLimit = RLIM_INFINITY;  // SIGXFSZ ignored: writes fail
  rlim_t memoryLimit = RLIM_INFINITY;    // bytes of address space, as `ulimit -v`
  std::vector<int> ignoredSignals;  // ignored when it starts, as under nohup
  // Called every few milliseconds while the program runs, until it returns
  // true.
  std::function<bool(pid_t)> during;
  // Called once the board is set up for the run (handed over when it runs
  // unprivileged), with the number the program will run under, before it
  // starts.
  std::function<void(pid_t)> beforeStart;
  std::vector<std::string> args;  // the command line after the program's name
  // A program that runs the program, with these words before its path
  // (strace and its options), or none.
  std::vector<std::string> wrapper;
  std::vector<std::string> env;   // "NAME=value" over LC_ALL=C.UTF-8 and no TERM
};

class Board {
 public:
  Board();
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  const fs::path& dir() const { return dir_; }
  fs::path operator/(const std::string& name) const { return dir_ / name; }
  std::string read(const std::string& name) const { return readFile(dir_ / name); }
  void write(const std::string& name, const std::string& bytes) const { writeFile(dir_ / name, bytes); }
  // Replaces line `line` (from 1) of kel_lst.cfg.
  void setSetting(int line, const std::string& value) const;
  Snapshot snapshot() const { return snapshotOf(dir_); }
  // Last night's MLIST.ZIP, of last night's list, made by the installed
  // pkzip. True when it was made.
  bool archiveLastNight() const;

  // The helpers the program runs: replaced by a shell script, or removed.
  void replaceHelper(const std::string& name, const std::string& script) const;
  void removeHelper(const std::string& name) const;
  const fs::path& program() const { return program_; }

  Outcome run(const Launch& how = {}) const;
  // The command line that starts the program elsewhere (under the
  // pseudo-terminal), as an ordinary user when asked, as for run().
  std::vector<std::string> commandLine(bool unprivileged) const;

 private:
  // Hands the board to the ordinary user when the tests run as root; true
  // when they do.
  bool handOver() const;

  testing::TempDir scratch_{"faults"};
  fs::path root_, dir_, program_, helpers_;
};

// The start of a helper script that waits until `go` exists. It gives up
// once the test's scratch directory (go's) is gone, so a test that fails
// before its go-ahead leaves no helper waiting for ever.
std::string waitForGoAhead(const fs::path& go);

// The processes `pid` started that are still its children.
std::vector<pid_t> childrenOf(pid_t pid);

// A Launch::during that, once a helper has written its number into
// `pidFile`, sends `sig` to the run, to the helper's process group and to
// that of every other helper the run has at work.
std::function<bool(pid_t)> signalOnceStarted(const fs::path& pidFile, int sig);

// Until no process holds the board's lock (the helpers of a run killed
// outright are gone), for at most ten seconds: the next night's run comes
// after them.
void waitUntilUnlocked(const fs::path& board);

// True once process `pid` waits for input (in ppoll), as on a FIFO without
// a writer or without data.
bool waitingForInput(pid_t pid);

// The text with the time stamps of a run ("Last Updated ...") taken out,
// for documents of runs made at different times.
std::string withoutStamp(std::string text);

// The names left by a run that did not clean up: the journal, temporaries,
// kept documents and archives, and the work files.
std::vector<std::string> leftovers(const Snapshot& s);

}  // namespace kel::faults
