// The night's commit through the real program: what a killed run's journal
// leaves is brought back by the next run before it reads any setting
// (guarantee 4 of platform/journal.h), a kill at every act is made good,
// renames are durable before the journal goes (guarantee 5), two runs in a
// directory the run cannot read keep apart, and a closed pipe on standard
// error ends a run as SIGTERM does.
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "faults/faults_support.h"
#include "platform/journal.h"

namespace kel::faults {
namespace {

using namespace std::string_literals;
using Kind = JournalEntry::Kind;

const std::string kSorter = (fs::path(KEL_HELPER_DIR) / "sort.exe").string();
const char* const kSortFailed =
    "kel_lst: sort failed: \"sort.exe <hold_fil >new_fil\" exited with status 3\n";

std::string whole(const Board& b, const std::string& name) { return (b / name).string(); }

// What a run killed at one moment left: files, and its journal.
struct Left {
  std::vector<JournalEntry> entries;
  bool committed = false;
  long pid = 99999999;  // no process has it, unless a case says
};

// The run was writing its documents and work files.
void writing(const Board& b, Left* l) {
  b.write("MLIST.TXT.kel-tmp", "tonight's, half\r\n");
  b.write("BULLET1.TXT.kel-tmp", "tonight's, half\r\n");
  b.write("hold_fil", "work\r\n");
  l->entries = {{Kind::kTemporary, whole(b, "MLIST.TXT.kel-tmp"), ""},
                {Kind::kTemporary, whole(b, "BULLET1.TXT.kel-tmp"), ""},
                {Kind::kWorkFile, whole(b, "hold_fil"), ""},
                {Kind::kWorkFile, whole(b, "new_fil"), ""}};
}

// Further on: the list replaced (last night's renamed aside), the
// bulletin kept as a second name, not yet replaced.
void placing(const Board& b, Left* l) {
  writing(b, l);
  fs::rename(b / "MLIST.TXT", b / "MLIST.TXT.kel-old");
  fs::rename(b / "MLIST.TXT.kel-tmp", b / "MLIST.TXT");
  fs::create_hard_link(b / "BULLET1.TXT", b / "BULLET1.TXT.kel-old");
  l->entries.push_back({Kind::kKept, whole(b, "MLIST.TXT"), whole(b, "MLIST.TXT.kel-old")});
  l->entries.push_back({Kind::kKept, whole(b, "BULLET1.TXT"), whole(b, "BULLET1.TXT.kel-old")});
}

TEST(Journal, TheNextRunRecoversBeforeItReadsAnySetting) {
  struct Case {
    const char* moment;
    std::function<void(const Board&)> lastNight;  // beyond the board as it comes
    std::function<void(const Board&, Left*)> leave;
    std::function<void(const Board&)> tonight;  // tonight's settings and helpers
    std::string error;                            // the next run's whole standard error
    // The board afterwards, from last night's; null: last night's.
    std::function<void(const Board&, Snapshot*)> expected;
  };
  auto sortFails = [](const Board& b) { b.replaceHelper("sort.exe", "exit 3"); };
  const Case cases[] = {
      {"writing the documents", {}, writing, sortFails, kSortFailed, {}},
      {"putting them in place", {}, placing, sortFails, kSortFailed, {}},
      {"a document new tonight in place", {},
       [](const Board& b, Left* l) {
         placing(b, l);
         b.write("NEW.TXT", "tonight's\r\n");
         l->entries.push_back({Kind::kAbsent, whole(b, "NEW.TXT"), ""});
       },
       sortFails, kSortFailed, {}},
      {"the archiver at work",
       [](const Board& b) { ASSERT_TRUE(b.archiveLastNight()); },
       [](const Board& b, Left* l) {
         placing(b, l);
         fs::rename(b / "BULLET1.TXT.kel-tmp", b / "BULLET1.TXT");
         fs::copy_file(b / "MLIST.ZIP", b / "MLIST.ZIP.kel-old");
         l->entries.push_back({Kind::kKept, whole(b, "MLIST.ZIP"), whole(b, "MLIST.ZIP.kel-old")});
         l->entries.push_back({Kind::kTemporary, whole(b, "MLIST.ZIP.kel-tmp"), ""});
         b.write("MLIST.ZIP", "half an archive");
         b.write("MLIST.ZIP.kel-tmp", "the archiver's");
       },
       sortFails, kSortFailed, {}},
      {"committed, the kept copies not yet removed", {},
       [](const Board& b, Left* l) {
         placing(b, l);
         fs::rename(b / "BULLET1.TXT.kel-tmp", b / "BULLET1.TXT");
         fs::remove(b / "hold_fil");
         l->committed = true;
       },
       sortFails, kSortFailed,
       [](const Board&, Snapshot* s) {
         (*s)["MLIST.TXT"] = "tonight's, half\r\n";
         (*s)["BULLET1.TXT"] = "tonight's, half\r\n";
       }},
      {"a bulletin setting moved since",
       [](const Board& b) {
         fs::create_directory(b / "text");
         b.write("text/BULL.TXT", "last night's, in text/\r\n");
       },
       [](const Board& b, Left* l) {
         placing(b, l);
         fs::rename(b / "text/BULL.TXT", b / "text/BULL.TXT.kel-old");
         b.write("text/BULL.TXT", "tonight's\r\n");
         l->entries.push_back(
             {Kind::kKept, whole(b, "text/BULL.TXT"), whole(b, "text/BULL.TXT.kel-old")});
       },
       sortFails, kSortFailed, {}},
      {"a kel_lst.cfg that fails tonight", {}, placing,
       [](const Board& b) { b.setSetting(8, ""); },
       "kel_lst: kel_lst.cfg line 8 (bulletin): empty name\n",
       [](const Board& b, Snapshot* s) { (*s)["kel_lst.cfg"] = b.read("kel_lst.cfg"); }},
      {"an output refused tonight", {}, placing,
       [](const Board& b) {
         b.setSetting(8, "BULLDIR");
         fs::create_directory(b / "BULLDIR");
       },
       "kel_lst: kel_lst.cfg line 8 (bulletin): cannot replace \"BULLDIR\": Is a directory\n",
       [](const Board& b, Snapshot* s) {
         (*s)["kel_lst.cfg"] = b.read("kel_lst.cfg");
         (*s)["BULLDIR"] = "(directory)";
       }},
      {"the dead run's number held by a live process", {},
       [](const Board& b, Left* l) {
         placing(b, l);
         l->pid = getpid();
       },
       sortFails, kSortFailed, {}},
      {"two boards share a download directory, names sharing a prefix",
       [](const Board& b) {
         fs::create_directory(b / "shared");
         b.write("shared/list", "last night's, this board's\r\n");
         b.write("shared/list.txt", "the other board's, tonight's\r\n");
         b.write("shared/list.txt.kel-old", "the other board's, kept by its killed run\r\n");
       },
       [](const Board& b, Left* l) {
         placing(b, l);
         fs::rename(b / "shared/list", b / "shared/list.kel-old");
         b.write("shared/list", "tonight's\r\n");
         l->entries.push_back({Kind::kKept, whole(b, "shared/list"), whole(b, "shared/list.kel-old")});
       },
       sortFails, kSortFailed, {}},
      {"the next run completes", {}, placing, {}, "",
       [](const Board& b, Snapshot* s) {
         (*s)["MLIST.TXT"] = b.read("MLIST.TXT");
         (*s)["BULLET1.TXT"] = b.read("BULLET1.TXT");
         (*s)["MLIST.ZIP"] = b.read("MLIST.ZIP");
         EXPECT_NE(b.read("MLIST.TXT").find("QMODEM.ZIP"), std::string::npos);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment);
    Board board;
    if (c.lastNight) c.lastNight(board);
    Snapshot expected = board.snapshot();
    Left left;
    c.leave(board, &left);
    board.write(kJournalFile, journalText(left.pid, left.entries, left.committed));
    if (c.tonight) c.tonight(board);
    Outcome o = board.run();
    EXPECT_TRUE(o.exited(c.error.empty() ? 0 : 1)) << o.describe();
    EXPECT_EQ(o.err, c.error);
    if (c.expected) c.expected(board, &expected);
    EXPECT_EQ(board.snapshot(), expected);
  }
}

// Another user's files where a dead run's journal names its temporary and
// its kept copy (planted in the moment between the line and the act): the
// replay leaves them, naming them, and keeps the journal; once the sysop
// has removed them the next run completes (guarantee 7).
TEST(Journal, AnotherUsersFilesAtItsNamesAreLeft) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file as another user";
  Board board;
  board.write("BULLET1.TXT.kel-tmp", "nobody's\n");
  board.write("MLIST.TXT.kel-old", "nobody's too\n");
  for (const char* name : {"BULLET1.TXT.kel-tmp", "MLIST.TXT.kel-old"}) {
    ASSERT_EQ(lchown((board / name).c_str(), 65534, 65534), 0);
  }
  board.write(kJournalFile,
              journalText(99999999,
                          {{Kind::kTemporary, whole(board, "BULLET1.TXT.kel-tmp"), ""},
                           {Kind::kKept, whole(board, "MLIST.TXT"),
                            whole(board, "MLIST.TXT.kel-old")}},
                          false));
  const Snapshot before = board.snapshot();
  Outcome o = board.run();
  EXPECT_TRUE(o.exited(1)) << o.describe();
  const std::string left =
      ": owned by nobody (uid 65534); not made by kel_lst; remove it if it is a leftover";
  EXPECT_EQ(o.err, "kel_lst: warning: left alone: \"" + whole(board, "BULLET1.TXT.kel-tmp") + "\"" +
                       left + "\nkel_lst: left alone: \"" + whole(board, "MLIST.TXT.kel-old") +
                       "\"" + left +
                       " (a run that ended before it was done; \"kel_lst.journal\" stays for the "
                       "next run)\n");
  EXPECT_EQ(board.snapshot(), before);
  fs::remove(board / "BULLET1.TXT.kel-tmp");
  fs::remove(board / "MLIST.TXT.kel-old");
  Outcome next = board.run();
  EXPECT_TRUE(next.exited(0)) << next.describe();
  EXPECT_TRUE(leftovers(board.snapshot()).empty());
}

// A journal that cannot be parsed is an error naming it: nothing is
// touched, and no setting is read (guarantee 6).
TEST(Journal, OneThatCannotBeParsedTouchesNothing) {
  Board board;
  Left left;
  placing(board, &left);
  board.write(kJournalFile, journalText(1, left.entries, false) + "rename\tMLIST.TXT\n");
  board.setSetting(8, "");
  const Snapshot before = board.snapshot();
  Outcome o = board.run();
  EXPECT_TRUE(o.exited(1)) << o.describe();
  EXPECT_EQ(o.err, "kel_lst: cannot read: \"kel_lst.journal\": line 9: not a journal entry\n");
  EXPECT_EQ(board.snapshot(), before);
}

// --check writes nothing: it tells of a killed run's journal and leaves it
// to the next run.
TEST(Journal, CheckTellsOfOneAndLeavesIt) {
  Board board;
  Left left;
  placing(board, &left);
  board.write(kJournalFile, journalText(1, left.entries, false));
  const Snapshot before = board.snapshot();
  Launch how;
  how.args = {"--check"};
  Outcome o = board.run(how);
  EXPECT_TRUE(o.exited(1)) << o.describe();
  EXPECT_NE(o.out.find("\"kel_lst.journal\": a run ended before it was done; the next run puts "
                       "last night's back"),
            std::string::npos)
      << o.out;
  EXPECT_EQ(board.snapshot(), before);
}

bool haveStrace() { return system("strace -V >/dev/null 2>&1") == 0; }

// Killed (SIGKILL, as by a power cut) on entering each of its acts in
// turn, the run or a program it started: the next run leaves either last
// night's documents or tonight's whole, never a mix, and nothing behind,
// whether it fails or completes (guarantees 1, 3 and 4).
TEST(Journal, KilledAtEveryActThenTheNextRun) {
  if (!haveStrace()) GTEST_SKIP() << "no strace";
  for (const char* call : {"rename", "link", "unlink", "fsync", "fdatasync"}) {
    int n = 1;
    for (;; ++n) {
      SCOPED_TRACE(std::string(call) + " " + std::to_string(n));
      Board board;
      ASSERT_TRUE(board.archiveLastNight());
      const Snapshot lastNight = board.snapshot();
      Launch traced;
      traced.wrapper = {"strace", "-f", "-qq", "-o", "/dev/null", "-e",
                        "inject="s + call + ":signal=KILL:when=" + std::to_string(n)};
      traced.env = {"ASAN_OPTIONS=detect_leaks=0"};  // LeakSanitizer cannot work under ptrace
      Outcome killed = board.run(traced);
      if (killed.exited(0)) break;  // no such act left: the run completed
      ASSERT_LT(n, 100);
      for (bool nextFails : {true, false}) {
        if (nextFails) board.replaceHelper("sort.exe", "exit 3");
        if (!nextFails) board.replaceHelper("sort.exe", "exec " + kSorter);
        Outcome next = board.run();
        const Snapshot after = board.snapshot();
        EXPECT_TRUE(leftovers(after).empty()) << leftovers(after)[0];
        if (nextFails) {
          EXPECT_TRUE(next.exited(1)) << next.describe();
          const bool lastNights = after == lastNight;
          const bool tonights = after.at("MLIST.TXT") != lastNight.at("MLIST.TXT") &&
                                after.at("BULLET1.TXT") != lastNight.at("BULLET1.TXT") &&
                                after.at("MLIST.ZIP") != lastNight.at("MLIST.ZIP");
          EXPECT_TRUE(lastNights || tonights) << "documents of two nights";
        } else {
          EXPECT_TRUE(next.exited(0)) << next.describe();
          EXPECT_NE(board.read("MLIST.TXT").find("QMODEM.ZIP"), std::string::npos);
        }
      }
    }
    EXPECT_GT(n, 2) << call << ": the run was killed at some of its acts";
  }
}

// Under strace: every rename over a document or the archive comes after an
// fsync of its temporary, and is followed by an fsync of its directory
// before the journal is removed (guarantee 5).
TEST(Journal, RenamesAreDurableBeforeTheJournalGoes) {
  if (!haveStrace()) GTEST_SKIP() << "no strace";
  Board board;
  ASSERT_TRUE(board.archiveLastNight());
  fs::create_directory(board / "text");
  board.setSetting(8, "text/BULLET1.TXT");
  // One file for each process (trace.<pid>): the lines of processes at
  // work at once never split one another. The archiver has ended before
  // the run goes on, so its file is all before the run's last lines.
  const fs::path logs = board.dir().parent_path() / "trace";
  fs::create_directory(logs);
  Launch traced;
  traced.wrapper = {"strace", "-y", "-ff", "-qq", "-o", (logs / "trace").string(), "-e",
                    "trace=rename,renameat,renameat2,fsync,fdatasync,unlink,unlinkat"};
  traced.env = {"ASAN_OPTIONS=detect_leaks=0"};
  Outcome o = board.run(traced);
  ASSERT_TRUE(o.exited(0)) << o.describe();
  const std::string dir = fs::canonical(board.dir()).string();
  const std::regex renameOver(R"re(rename(?:at2?)?\(.*"([^"]*\.kel-tmp)", .*"([^"]*)"(?:, \d+)?\)\s*= 0)re");
  const std::regex journalRemoved(R"re(unlink\("kel_lst.journal"\)\s*= 0)re");
  int renames = 0, journals = 0;
  for (const auto& e : fs::directory_iterator(logs)) {
    std::istringstream lines(readFile(e.path()));
    std::vector<std::string> trace;
    for (std::string line; std::getline(lines, line);) trace.push_back(line);
    size_t end = trace.size();  // the journal's removal, in the run's own file
    for (size_t i = 0; i < trace.size(); ++i) {
      if (std::regex_search(trace[i], journalRemoved)) end = i;
    }
    journals += end < trace.size();
    for (size_t i = 0; i < trace.size(); ++i) {
      std::smatch m;
      if (!std::regex_search(trace[i], m, renameOver)) continue;
      ++renames;
      const std::string temporary = fs::path(m[1].str()).filename().string();
      const std::string target = m[2].str();
      SCOPED_TRACE(trace[i]);
      bool synced = false;
      for (size_t j = 0; j < i; ++j) {
        synced = synced || (trace[j].rfind("fsync(", 0) == 0 &&
                            trace[j].find(temporary + ">)") != std::string::npos);
      }
      EXPECT_TRUE(synced) << "the temporary fsynced before its rename";
      const std::string into = target.find('/') == std::string::npos
                                   ? dir
                                   : dir + "/" + fs::path(target).parent_path().string();
      bool dirSynced = false;
      for (size_t j = i + 1; j < end; ++j) {
        dirSynced = dirSynced || (trace[j].rfind("fsync(", 0) == 0 &&
                                  trace[j].find("<" + into + ">)") != std::string::npos);
      }
      EXPECT_TRUE(dirSynced) << "its directory fsynced before the journal went";
    }
  }
  EXPECT_EQ(journals, 1) << "the journal removed";
  EXPECT_EQ(renames, 4) << "the archive's kept copy, the list, the bulletin, the archive";
}

// A run by hand while cron's is at work, in a board directory the run may
// search and write but not read: the lock is taken on kel_lst.lock, and
// the second run ends at once.
TEST(Journal, TwoRunsAtOnceInADirectoryOfMode0311) {
  Board board;
  // Where the ordinary user's sorter and the test meet.
  const fs::path meet = board.dir().parent_path() / "meet";
  fs::create_directory(meet);
  fs::permissions(meet, fs::perms::all);
  const fs::path pidFile = meet / "sorter.pid";
  const fs::path go = meet / "go";
  board.replaceHelper("sort.exe", "echo $$ >" + pidFile.string() + "; " + waitForGoAhead(go) +
                                      "; exec " + kSorter);
  Outcome second;
  Snapshot whileHeld, afterSecond;
  Launch how;
  how.unprivileged = true;
  how.args = {"-j", "1"};  // one sorter held, none at work beside it
  how.beforeStart = [&](pid_t) { ASSERT_EQ(chmod(board.dir().c_str(), 0311), 0); };
  how.during = [&](pid_t) {
    if (readFile(pidFile).empty()) return false;
    whileHeld = board.snapshot();
    Launch again;
    again.unprivileged = true;
    second = board.run(again);
    afterSecond = board.snapshot();
    writeFile(go, "");
    return true;
  };
  Outcome o = board.run(how);
  ASSERT_EQ(chmod(board.dir().c_str(), 0755), 0);
  EXPECT_TRUE(o.exited(0)) << o.describe();
  EXPECT_TRUE(second.exited(1)) << second.describe();
  EXPECT_NE(second.err.find("is working in"), std::string::npos) << second.err;
  EXPECT_EQ(afterSecond, whileHeld) << "the second run touched the first one's files";
  EXPECT_NE(board.read("MLIST.TXT").find("QMODEM.ZIP"), std::string::npos);
  EXPECT_TRUE(leftovers(board.snapshot()).empty());
}

// `kel_lst --verbose 2>&1 | head -1`: standard error is a pipe whose
// reader has gone at the first progress line; the run ends as by SIGTERM,
// by SIGPIPE (exit 141 in the shell), with last night's documents and
// nothing left.
TEST(Journal, AClosedPipeOnStandardErrorEndsTheRunInOrder) {
  Board board;
  const Snapshot lastNight = board.snapshot();
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ::close(p[0]);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(p[1], 2);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    if (chdir(board.dir().c_str()) != 0) _exit(126);
    execl(board.program().c_str(), "kel_lst", "--verbose", static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(p[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
  EXPECT_EQ(board.snapshot(), lastNight);
}

}  // namespace
}  // namespace kel::faults
