// SIGINT, SIGTERM, SIGHUP and SIGQUIT at known points: the run held on a
// Category File that is a named pipe (without a writer, or with one that
// writes nothing), held
// in a sorter that does not end, and waiting in the install dialog. Each
// time the run must end in order and then die by the same signal: the board
// as it was, no temporary or work file, no program left running behind it,
// and on a terminal the terminal given back.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <functional>
#include <string>

#include "faults/faults_support.h"
#include "terminal/pty_support.h"

namespace kel::faults {
namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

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

// Without a terminal: each point where the run is held, how the board is
// made to hold it there, and how to tell it has arrived.
TEST(Signals, EndTheRunInOrderWhereverItIsHeld) {
  struct Held {
    const char* what;
    std::function<void(Board&)> prepare;
    std::function<bool(Board&, pid_t)> arrived;  // asked again and again
  };
  int writer = -1;  // the write end of the Category File's pipe
  fs::path sorterPid;
  const Held points[] = {
      {"opening an input", holdInput, [](Board&, pid_t pid) { return waitingForInput(pid); }},
      {"reading an input", holdInput,
       [&](Board& board, pid_t pid) {
         // Opening the write end succeeds only once the run has the pipe open
         // for reading; with nothing written, the run then waits for data.
         if (writer < 0) {
           writer = ::open((board / "CATS.DAT").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
         }
         return writer >= 0 && waitingForInput(pid);
       }},
      {"in the sorter",
       [&](Board& board) {
         sorterPid = board.dir().parent_path() / "sorter.pid";
         // Sorters work side by side: each adds its own number.
         board.replaceHelper("sort.exe", "echo $$ >>" + sorterPid.string() +
                                             "; exec sleep 30 >/dev/null 2>&1");
       },
       [&](Board&, pid_t) { return !readFile(sorterPid).empty(); }},
  };
  for (const Held& point : points) {
    for (int sig : kSignals) {
      SCOPED_TRACE(std::string(point.what) + ", " + strsignal(sig));
      Board board;
      writer = -1;
      sorterPid.clear();
      point.prepare(board);
      // The web page and the JSON are under way too, the page with last
      // night's to put back.
      board.write("files.html", "last night's page\n");
      const Snapshot before = board.snapshot();
      Launch how;
      how.args = {"--html=files.html", "--json=files.json"};
      how.during = [&](pid_t pid) {
        if (!point.arrived(board, pid)) return false;
        kill(pid, sig);
        return true;
      };
      Outcome o = board.run(how);
      if (writer >= 0) ::close(writer);
      EXPECT_TRUE(o.killedBy(sig)) << o.describe();
      EXPECT_EQ(o.err, "") << "the signal is how it ended: nothing to add";
      EXPECT_EQ(board.snapshot(), before);
      if (!sorterPid.empty()) {
        std::istringstream pids(readFile(sorterPid));
        int sorters = 0;
        for (pid_t sorter = 0; pids >> sorter; ++sorters) {
          EXPECT_FALSE(running(sorter)) << "sorter " << sorter << " is still running";
          kill(sorter, SIGKILL);
        }
        EXPECT_GT(sorters, 0);
      }
    }
  }
}

// On a terminal: the screen was in use when the signal came, while the run
// waited on an input or in the set-up questions; the terminal is given back.
TEST(Signals, GiveTheTerminalBack) {
  struct Held {
    const char* what;
    std::function<void(Board&)> prepare;
    std::function<void(Board&, test::PtyTerminal&)> reach;  // asserts on the way
  };
  const Held points[] = {
      {"opening an input", holdInput,
       [](Board&, test::PtyTerminal& term) {
         ASSERT_TRUE(term.waitFor([&] { return waitingForInput(term.pid()); }));
       }},
      {"in the install dialog", [](Board& board) { fs::remove(board / "kel_lst.cfg"); },
       [](Board&, test::PtyTerminal& term) {
         ASSERT_TRUE(term.waitForText(10, 14, "What is the name of your BBS?"));
         term.type("Half an answer");
         ASSERT_TRUE(term.waitForText(17, 14, "Half an answer"));
       }},
  };
  for (const Held& point : points) {
    for (int sig : kSignals) {
      SCOPED_TRACE(std::string(point.what) + ", " + strsignal(sig));
      Board board;
      point.prepare(board);
      const Snapshot before = board.snapshot();  // in the dialog: no kel_lst.cfg, not even in part
      test::PtyTerminal term;
      ASSERT_TRUE(term.start({board.program().string()}, {}, board.dir().string()));
      point.reach(board, term);
      if (::testing::Test::HasFatalFailure()) return;
      kill(term.pid(), sig);
      EXPECT_EQ(term.waitExit(), 128 + sig);
      EXPECT_FALSE(term.altScreen());
      EXPECT_TRUE(term.cursorVisible());
      EXPECT_TRUE(term.canonicalEcho());
      EXPECT_EQ(board.snapshot(), before);
    }
  }
}

// The real sorter, after `before` (shell commands).
std::string sorterAfter(const std::string& before) {
  return before + "; exec " + (fs::path(KEL_HELPER_DIR) / "sort.exe").string();
}

// A helper that stops (SIGSTOP, or a signal from the terminal) is continued:
// the run does not wait for ever.
TEST(Signals, AStoppedHelperIsContinued) {
  Board board;
  board.replaceHelper("sort.exe", sorterAfter("kill -STOP $$"));
  Outcome o = board.run();
  EXPECT_TRUE(o.exited(0)) << o.describe();
  EXPECT_EQ(o.err, "");
  EXPECT_NE(board.read("MLIST.TXT").find("QMODEM.ZIP"), std::string::npos);
  EXPECT_TRUE(leftovers(board.snapshot()).empty());
}

// Started under nohup: the hangup the run was told to ignore does not end
// it, nor its sorter.
TEST(Signals, AHangupIgnoredAtTheStartStaysIgnored) {
  Board board;
  const fs::path pidFile = board.dir().parent_path() / "sorter.pid";
  const fs::path go = board.dir().parent_path() / "go";
  board.replaceHelper("sort.exe",
                      sorterAfter("echo $$ >" + pidFile.string() + "; " + waitForGoAhead(go)));
  Launch how;
  how.ignoredSignals = {SIGHUP};
  how.during = [&](pid_t pid) {
    const std::string sorter = readFile(pidFile);
    if (sorter.empty()) return false;
    kill(pid, SIGHUP);
    kill(-std::atoi(sorter.c_str()), SIGHUP);
    writeFile(go, "");
    return true;
  };
  Outcome o = board.run(how);
  EXPECT_TRUE(o.exited(0)) << o.describe();
  EXPECT_EQ(o.err, "");
  EXPECT_NE(board.read("MLIST.TXT").find("QMODEM.ZIP"), std::string::npos);
  EXPECT_TRUE(leftovers(board.snapshot()).empty());
}

// `stty tostop`: a helper that writes to the terminal is stopped by it
// until it is given the terminal. The run completes, and the interrupt key,
// which then reaches the helper, still ends the run as the user meant.
TEST(Signals, AHelperThatWritesToTheTerminalUnderTostop) {
  for (bool interrupt : {false, true}) {
    SCOPED_TRACE(interrupt ? "interrupted" : "completed");
    Board board;
    const fs::path go = board.dir().parent_path() / "go";
    const fs::path wrote = board.dir().parent_path() / "wrote";
    board.replaceHelper("sort.exe", sorterAfter("echo from the sorter >/dev/tty; : >" + wrote.string() +
                                                "; " + waitForGoAhead(go)));
    const Snapshot before = board.snapshot();
    test::PtyTerminal term;
    ASSERT_TRUE(term.start({"/bin/sh", "-c", "stty tostop; exec " + board.program().string()}, {},
                           board.dir().string()));
    ASSERT_TRUE(term.waitFor([&] { return fs::exists(wrote); }));
    if (interrupt) {
      term.type("\x03");
      EXPECT_EQ(term.waitExit(), 128 + SIGINT);
      EXPECT_EQ(board.snapshot(), before);
    } else {
      writeFile(go, "");
      EXPECT_EQ(term.waitExit(), 0);
      EXPECT_NE(term.raw().find("from the sorter"), std::string::npos);
      EXPECT_NE(board.read("MLIST.TXT").find("QMODEM.ZIP"), std::string::npos);
      EXPECT_TRUE(leftovers(board.snapshot()).empty());
    }
    EXPECT_FALSE(term.altScreen());
    EXPECT_TRUE(term.canonicalEcho());
  }
}

// A signal while the archiver works: the archiver is ended with the run,
// last night's documents and archive are put back as they were, and the
// run ends by the signal with nothing left.
TEST(Signals, WhileTheArchiverWorks) {
  for (int sig : kSignals) {
    SCOPED_TRACE(strsignal(sig));
    Board board;
    ASSERT_TRUE(board.run().exited(0));
    // Last night's as no run tonight would write them.
    for (const char* doc : {"MLIST.TXT", "BULLET1.TXT"}) board.write(doc, board.read(doc) + "last night\r\n");
    board.write("files.html", "last night's page\n");
    board.write("files.json", "{}\n");
    const Snapshot lastNight = board.snapshot();
    const fs::path pidFile = board.dir().parent_path() / "archiver.pid";
    board.replaceHelper("pkzip", "echo $$ >" + pidFile.string() + "; printf half >>MLIST.ZIP; sleep 30");
    Launch how;
    how.args = {"--html=files.html", "--json=files.json"};
    how.during = [&](pid_t pid) {
      if (readFile(pidFile).empty()) return false;
      kill(pid, sig);
      return true;
    };
    Outcome o = board.run(how);
    EXPECT_TRUE(o.killedBy(sig)) << o.describe();
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(board.snapshot(), lastNight);
    const pid_t archiver = static_cast<pid_t>(std::atol(readFile(pidFile).c_str()));
    EXPECT_FALSE(running(archiver)) << "the archiver is still running";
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
