// SIGINT, SIGTERM and SIGHUP at known points: the run held on a Category
// File that is a named pipe (blocked opening it, or blocked reading it), held
// in a sorter that does not end, and waiting in the install dialog. Each
// time the run must end in order and then die by the same signal: the board
// as it was, no temporary or work file, no program left running behind it,
// and on a terminal the terminal given back.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "faults/faults_support.h"
#include "terminal/pty_support.h"

namespace kel::faults {
namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Alive, and not a zombie waiting for whoever inherited it.
bool running(pid_t pid) {
  std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

// The Category File made a pipe without a writer. (A continuation file is
// never opened unless it is a regular file.)
void holdInput(const Board& board) {
  fs::remove(board / "CATS.DAT");
  ASSERT_EQ(mkfifo((board / "CATS.DAT").c_str(), 0644), 0);
}

TEST(Signals, WhileOpeningAnInput) {
  for (int sig : kSignals) {
    SCOPED_TRACE(strsignal(sig));
    Board board;
    holdInput(board);
    const Snapshot before = board.snapshot();
    Launch how;
    how.during = [sig](pid_t pid) {
      if (!blockedInOpen(pid)) return false;
      kill(pid, sig);
      return true;
    };
    Outcome o = board.run(how);
    EXPECT_TRUE(o.killedBy(sig)) << o.describe();
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(board.snapshot(), before);
  }
}

TEST(Signals, WhileReadingAnInput) {
  for (int sig : kSignals) {
    SCOPED_TRACE(strsignal(sig));
    Board board;
    holdInput(board);
    const Snapshot before = board.snapshot();
    int writer = -1;
    Launch how;
    how.during = [&](pid_t pid) {
      // Opening the write end succeeds only once the run has the pipe open
      // for reading; with nothing written, the run then waits in read().
      if (writer < 0) writer = ::open((board / "CATS.DAT").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer < 0 || !blockedInRead(pid)) return false;
      kill(pid, sig);
      return true;
    };
    Outcome o = board.run(how);
    if (writer >= 0) ::close(writer);
    EXPECT_TRUE(o.killedBy(sig)) << o.describe();
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(board.snapshot(), before);
  }
}

TEST(Signals, WhileTheSorterRuns) {
  for (int sig : kSignals) {
    SCOPED_TRACE(strsignal(sig));
    Board board;
    const fs::path pidFile = board.dir().parent_path() / "sorter.pid";
    board.replaceHelper("sort.exe", "echo $$ >" + pidFile.string() + "; exec sleep 30 >/dev/null 2>&1");
    const Snapshot before = board.snapshot();
    Launch how;
    how.during = [&](pid_t pid) {
      if (readFile(pidFile).empty()) return false;
      kill(pid, sig);
      return true;
    };
    Outcome o = board.run(how);
    EXPECT_TRUE(o.killedBy(sig)) << o.describe();
    EXPECT_EQ(board.snapshot(), before);
    const pid_t sorter = static_cast<pid_t>(std::atol(readFile(pidFile).c_str()));
    ASSERT_GT(sorter, 0);
    EXPECT_FALSE(running(sorter)) << "the sorter is still running";
    kill(sorter, SIGKILL);
  }
}

// On a terminal: the screen was in use when the signal came.
TEST(Signals, TheTerminalIsGivenBack) {
  for (int sig : kSignals) {
    SCOPED_TRACE(strsignal(sig));
    Board board;
    holdInput(board);
    const Snapshot before = board.snapshot();
    test::PtyTerminal term;
    ASSERT_TRUE(term.start({board.program().string()}, {}, board.dir().string()));
    ASSERT_TRUE(term.waitFor([&] { return blockedInOpen(term.pid()); }));
    kill(term.pid(), sig);
    EXPECT_EQ(term.waitExit(), 128 + sig);
    EXPECT_FALSE(term.altScreen());
    EXPECT_TRUE(term.cursorVisible());
    EXPECT_TRUE(term.canonicalEcho());
    EXPECT_EQ(board.snapshot(), before);
  }
}

TEST(Signals, DuringTheInstallDialog) {
  for (int sig : kSignals) {
    SCOPED_TRACE(strsignal(sig));
    Board board;
    fs::remove(board / "kel_lst.cfg");
    const Snapshot before = board.snapshot();
    test::PtyTerminal term;
    ASSERT_TRUE(term.start({board.program().string()}, {}, board.dir().string()));
    ASSERT_TRUE(term.waitForText(10, 14, "What is the name of your BBS?"));
    term.type("Half an answer");
    ASSERT_TRUE(term.waitForText(17, 14, "Half an answer"));
    kill(term.pid(), sig);
    EXPECT_EQ(term.waitExit(), 128 + sig);
    EXPECT_FALSE(term.altScreen());
    EXPECT_TRUE(term.cursorVisible());
    EXPECT_TRUE(term.canonicalEcho());
    EXPECT_EQ(board.snapshot(), before);  // no kel_lst.cfg, not even in part
  }
}

// The operator's interrupt key reaches the program as SIGINT, also while
// the dialog reads keys.
TEST(Signals, CtrlCInTheInstallDialog) {
  Board board;
  fs::remove(board / "kel_lst.cfg");
  const Snapshot before = board.snapshot();
  test::PtyTerminal term;
  ASSERT_TRUE(term.start({board.program().string()}, {}, board.dir().string()));
  ASSERT_TRUE(term.waitForText(10, 14, "What is the name of your BBS?"));
  term.type("\x03");
  EXPECT_EQ(term.waitExit(), 128 + SIGINT);
  EXPECT_FALSE(term.altScreen());
  EXPECT_TRUE(term.canonicalEcho());
  EXPECT_EQ(board.snapshot(), before);
}

}  // namespace
}  // namespace kel::faults
