// Running one command line through the command interpreter and waiting for it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/types.h>

#include <vector>

namespace kel {

class SignalsHeld;

struct CommandResult {
  bool started = false;  // false: the interpreter could not be started
  int exitStatus = -1;   // the command's exit status (0 to 255) when it exited
  int signal = 0;        // the signal that ended it, or 0
  std::string error;     // why it could not be started, or empty
  // What it wrote on its standard error (the last kSaidLimit bytes), for
  // the run's messages: on a terminal it would land on the status screen,
  // and without one apart from the run's own line. For one started side by
  // side on a terminal, what it wrote on standard output as well.
  std::string said;
  static constexpr size_t kSaidLimit = 4096;
  bool succeeded() const { return started && signal == 0 && exitStatus == 0; }
  // The program's own words: the lines it wrote on standard error, blank
  // ones left out, joined by "; ", at most the last 300 characters.
  std::string words() const;
};

// How `command` failed, for the run's one line: in the program's own words
// when it gave any ("pkzip: MLIST.ZIP: Not a zip archive (exit status 1)"),
// else by the command: "\"CMD\" exited with status 3", "... killed by
// signal 9" or "... cannot be started: REASON".
std::string commandFailure(const std::string& command, const CommandResult& r);

class CommandInterpreter {
 public:
  virtual ~CommandInterpreter() = default;
  virtual CommandResult run(const std::string& command) = 0;
  // The same for a command none of whose standard streams is the terminal,
  // while the caller keeps the screen: `whenSlow` is called once should it
  // still run after kPatienceMillis, so that the screen is brought up to
  // date then and not before every quick one. One that cannot tell calls
  // it first.
  virtual CommandResult runOffTerminal(const std::string& command,
                                       const std::function<void()>& whenSlow) {
    if (whenSlow) whenSlow();
    return run(command);
  }
  static constexpr int kPatienceMillis = 50;

  // Side by side: commands started in a directory each, running while the
  // caller goes on and keeps the screen: neither their standard output nor
  // their standard error is the terminal (both come back in `said` when
  // ours is one), and one that reads the terminal is handed it, one at a
  // time. An interpreter that cannot runs them one at a time (the caller
  // then keeps to run()).
  virtual bool runsSideBySide() const { return false; }
  // Starts `command` in `directory`; its result comes from finish(). An id.
  virtual int start(const std::string& command, const std::string& directory) {
    (void)command;
    (void)directory;
    return -1;
  }
  // Waits for the command `id` started; the others keep running, and what
  // they write on standard error is read meanwhile. `whenSlow` as for
  // runOffTerminal. A termination signal that comes is passed on to every
  // command still running.
  virtual CommandResult finish(int id, const std::function<void()>& whenSlow) {
    (void)id;
    (void)whenSlow;
    return {};
  }
  // Of the commands started and not yet finished, how many still run, and
  // whether command `id` has ended (finish() then returns at once); each
  // looked at once.
  virtual size_t running() { return 0; }
  virtual bool ended(int id) {
    (void)id;
    return true;
  }
  // Waits until one more of them has ended (or a termination signal came);
  // `whenSlow` as for runOffTerminal.
  virtual void waitForAnEnd(const std::function<void()>& whenSlow) { (void)whenSlow; }
  // Ends every command still running (SIGTERM to its process group) and
  // waits for each: no program is left behind.
  virtual void abandonAll() {}
};

// A command line the shell would take word for word: blank-separated plain
// words (letters, digits and ._/+,:@-), at most one "<file" and one ">file",
// each operator standing at the start of a word. Anything else, quoting and
// expansions included, is not simple.
struct SimpleCommand {
  std::vector<std::string> words;
  std::string input;   // empty: none
  std::string output;  // empty: none
};
std::optional<SimpleCommand> parseSimpleCommand(std::string_view line);

// `word` as /bin/sh reads it back unchanged: as it stands when it is a plain
// word of the kind above, else in single quotes.
std::string shellQuoted(std::string_view word);

// /bin/sh -c "<command>" in the current directory, its standard error read
// through a pipe while the run waits. The child's PATH starts
// with the program's helper directory, then the user's PATH, so the command
// texts name the stand-in programs as they stand. A simple command naming
// one of the helper programs (a sorter, an archiver) is started directly:
// the shell would do exactly that, and its own start would cost as much as
// the sorter's, once per category. Should the direct start fail (a
// redirection that cannot be opened, say), the shell runs the line instead
// and reports it its own way.
class ShellInterpreter : public CommandInterpreter {
 public:
  explicit ShellInterpreter(std::string helperDir);
  ~ShellInterpreter() override;
  CommandResult run(const std::string& command) override { return runOne(command, nullptr); }
  CommandResult runOffTerminal(const std::string& command,
                               const std::function<void()>& whenSlow) override {
    return runOne(command, whenSlow ? &whenSlow : nullptr);
  }
  bool runsSideBySide() const override { return true; }
  int start(const std::string& command, const std::string& directory) override;
  CommandResult finish(int id, const std::function<void()>& whenSlow) override;
  size_t running() override;
  bool ended(int id) override;
  void waitForAnEnd(const std::function<void()>& whenSlow) override;
  void abandonAll() override;

 private:
  CommandResult runOne(const std::string& command, const std::function<void()>* whenSlow);
  // Spawns the command in `directory` (empty: here), its standard error to
  // a pipe whose reading end goes to *errFd (-1: none); `offTerminal`, its
  // standard output too when ours is a terminal; with the signal mask
  // `mask` (nullptr: the calling thread's). False with the reason in
  // result->error.
  bool spawn(const std::string& command, const std::string& directory, bool offTerminal,
             pid_t* pid, int* errFd, CommandResult* result, const sigset_t* mask = nullptr);

  // Side-by-side commands are started on a thread of the interpreter's
  // own: making a process stops its maker until the program is loaded, a
  // fifth of a millisecond that the caller spends on the next category
  // instead, 2,000 times a night on a large board.
  struct PendingStart;
  struct Starter;
  void startLoop();

  // A command started side by side, until finish() has its result.
  struct Child {
    int id = 0;
    pid_t pid = -1;
    int errFd = -1;
    bool ended = false, forwarded = false;
    bool wantsTerminal = false;  // stopped for it while another has it
    int status = 0;
    CommandResult result;
    std::shared_ptr<PendingStart> pending;  // until its start is made
  };
  // Looks at every child once: ended ones reaped, stopped ones continued,
  // their pipes read; a pending termination signal passed on.
  void pollChildren();
  // Takes child `c`'s process once its start is made: false when it is
  // still being made and `wait` is false.
  bool settle(Child& c, bool wait);
  void pollIfChanged();
  // Until a child's pipe has something to read, a signal comes (a child
  // changed, or a termination signal) or `limit` milliseconds pass (-1:
  // no limit).
  void waitForAChange(SignalsHeld& held, int limit);
  bool polled_ = false;
  int polledAt_ = 0;  // childSignalsSeen() at the last look

  std::string helperDir_;
  std::string path_;  // the PATH given to the child
  std::vector<Child> children_;
  int nextId_ = 1;
  // The terminal's foreground, while one side-by-side command has it.
  struct Terminal;
  std::unique_ptr<Terminal> terminal_;
  pid_t terminalFor_ = -1;
  std::unique_ptr<Starter> starter_;  // made at the first start()
};

// The processors this process may run on (its affinity), at least 1: how
// many commands side by side keep them busy.
unsigned usableProcessors();

// The helper directory of the running program: `fromProgramDir` (a path
// such as "../libexec/kel_lst") taken from the directory of its executable.
std::string helperDirectory(std::string_view fromProgramDir);

}  // namespace kel
