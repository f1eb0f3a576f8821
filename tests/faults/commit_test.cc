// Nothing of last night's lost, nothing outside the board written: output
// settings (documents and archive) that could never be put in place, a
// bulletin that cannot replace last night's once the list has, two runs in
// one board, a killed run (or archiver) and the run after it, links planted
// where the run makes its files, and documents that are links.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "faults/faults_support.h"

namespace kel::faults {
namespace {

using namespace std::string_literals;

// The sorter tells its number and waits for `go` before it sorts.
void holdInSorter(const Board& board, const fs::path& pidFile, const fs::path& go) {
  board.replaceHelper("sort.exe", "echo $$ >" + pidFile.string() + "; " + waitForGoAhead(go) +
                                      "; exec " +
                                      (fs::path(KEL_HELPER_DIR) / "sort.exe").string());
}

TEST(Commit, OutputSettingsThatCouldNeverBePutInPlace) {
  struct Case {
    const char* label;
    int setting;
    std::string value;
    std::function<void(const Board&)> arrange;
    const char* message;
  };
  const Case cases[] = {
      {"bulletin a directory", 8, "BULLDIR", [](const Board& b) { fs::create_directory(b / "BULLDIR"); },
       "kel_lst.cfg line 8 (bulletin): cannot replace \"BULLDIR\": Is a directory"},
      {"list a directory", 4, "LISTDIR", [](const Board& b) { fs::create_directory(b / "LISTDIR"); },
       "kel_lst.cfg line 4 (Directory Text File): cannot replace \"LISTDIR\": Is a directory"},
      {"bulletin a named pipe", 8, "PIPE",
       [](const Board& b) { ASSERT_EQ(mkfifo((b / "PIPE").c_str(), 0644), 0); },
       "kel_lst.cfg line 8 (bulletin): cannot replace \"PIPE\": not a regular file"},
      {"list a link to a directory", 4, "LINK",
       [](const Board& b) {
         fs::create_directory(b / "sub");
         fs::create_symlink("sub", b / "LINK");
       },
       "kel_lst.cfg line 4 (Directory Text File): cannot replace \"LINK\": Is a directory"},
      {"bulletin links in a loop", 8, "LOOP", [](const Board& b) { fs::create_symlink("LOOP", b / "LOOP"); },
       "kel_lst.cfg line 8 (bulletin): cannot replace \"LOOP\": Too many levels of symbolic links"},
      {"bulletin in a directory that is a file", 8, "AD.TXT/BULLET1.TXT", {},
       "kel_lst.cfg line 8 (bulletin): cannot create a temporary file in \"AD.TXT\" for "
       "\"AD.TXT/BULLET1.TXT\": Not a directory"},
      {"archive a directory", 5, "MLIST",
       [](const Board& b) { fs::create_directory(b / "MLIST.ZIP"); },
       "kel_lst.cfg line 5 (compressed file): cannot replace \"MLIST.ZIP\": Is a directory"},
      {"archive in a directory that does not exist", 5, "nodir/MLIST", {},
       "kel_lst.cfg line 5 (compressed file): cannot create a temporary file in \"nodir\" for "
       "\"nodir/MLIST.ZIP\": No such file or directory"},
      {"archive of two names that differ in case", 5, "MLIST",
       [](const Board& b) {
         b.write("mlist.zip", "one");
         b.write("Mlist.zip", "two");
       },
       "kel_lst.cfg line 5 (compressed file): \"MLIST.ZIP\": ambiguous: \"Mlist.zip\" and "
       "\"mlist.zip\" both match"},
      {"bulletin empty", 8, "", {}, "kel_lst.cfg line 8 (bulletin): empty name"},
      {"list holding a NUL", 4, "MLIST\0.TXT"s, {},
       "kel_lst.cfg line 4 (Directory Text File): a NUL byte in the name \"MLIST\\x00.TXT\""},
      {"bulletin ending in a NUL", 8, "BULLET1.TXT\0"s, {},
       "kel_lst.cfg line 8 (bulletin): a NUL byte in the name \"BULLET1.TXT\\x00\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Board board;
    board.setSetting(c.setting, c.value);
    if (c.arrange) c.arrange(board);
    const Snapshot before = board.snapshot();
    Outcome o = board.run();
    EXPECT_TRUE(o.exited(1)) << o.describe();
    EXPECT_EQ(o.err, "kel_lst: "s + c.message + "\n");
    EXPECT_EQ(board.snapshot(), before);
  }
}

// Another user's bulletin in a sticky directory cannot be renamed over:
// found before anything is written.
TEST(Commit, AnotherUsersBulletinInAStickyDirectory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the bulletin to another user";
  Board board;
  fs::create_directory(board / "pub");
  board.write("pub/BULLET1.TXT", "last night's, root's\r\n");
  board.setSetting(8, "pub/BULLET1.TXT");
  const Snapshot before = board.snapshot();
  Launch how;
  how.unprivileged = true;
  how.beforeStart = [&](pid_t) {
    // Handed over to the ordinary user: the directory and the bulletin go
    // back to root, the directory open to all as /tmp is.
    ASSERT_EQ(lchown((board / "pub").c_str(), 0, 0), 0);
    ASSERT_EQ(lchown((board / "pub/BULLET1.TXT").c_str(), 0, 0), 0);
    ASSERT_EQ(chmod((board / "pub").c_str(), 01777), 0);
  };
  Outcome o = board.run(how);
  EXPECT_TRUE(o.exited(1)) << o.describe();
  EXPECT_EQ(o.err,
            "kel_lst: kel_lst.cfg line 8 (bulletin): cannot replace \"pub/BULLET1.TXT\": Operation not "
            "permitted (another user's file in a sticky directory)\n");
  EXPECT_EQ(board.snapshot(), before);
}

// The bulletin turns into a directory while the run works: the list, put
// in place first, goes back to last night's (or away, when there was none).
TEST(Commit, TheSecondDocumentFailsAndTheFirstIsPutBack) {
  for (bool listLastNight : {true, false}) {
    SCOPED_TRACE(listLastNight ? "with last night's list" : "without a list last night");
    Board board;
    if (!listLastNight) fs::remove(board / "MLIST.TXT");
    // Sorters may work side by side, each in a directory of its own: the
    // first one alone turns the bulletin, named whole, into a directory.
    const std::string b = (board / "BULLET1.TXT").string();
    const std::string once = (board.dir().parent_path() / "once").string();
    board.replaceHelper("sort.exe", "mkdir " + once + " 2>/dev/null && { rm " + b + "; mkdir " + b +
                                        "; echo x >" + b + "/keep; }; exec " +
                                        (fs::path(KEL_HELPER_DIR) / "sort.exe").string());
    Snapshot expected = board.snapshot();
    expected["BULLET1.TXT"] = "(directory)";
    expected["BULLET1.TXT/keep"] = "x\n";
    Outcome o = board.run();
    EXPECT_TRUE(o.exited(1)) << o.describe();
    EXPECT_EQ(o.err, "kel_lst: cannot replace: \"BULLET1.TXT\": Is a directory\n");
    EXPECT_EQ(board.snapshot(), expected);
  }
}

// A run by hand while cron's is at work: the second ends at once, and the
// first completes as if alone.
TEST(Commit, TwoRunsInOneBoard) {
  Board board;
  const fs::path pidFile = board.dir().parent_path() / "sorter.pid";
  const fs::path go = board.dir().parent_path() / "go";
  holdInSorter(board, pidFile, go);
  Outcome second;
  Snapshot whileHeld, afterSecond;
  Launch how;
  // One sorter at a time: with several, another one's work files would still
  // be coming into being while the snapshots are taken.
  how.args = {"--jobs=1"};
  how.during = [&](pid_t) {
    if (readFile(pidFile).empty()) return false;
    whileHeld = board.snapshot();
    second = board.run();
    afterSecond = board.snapshot();
    writeFile(go, "");
    return true;
  };
  pid_t first = 0;
  how.beforeStart = [&](pid_t pid) { first = pid; };
  Outcome o = board.run(how);
  EXPECT_TRUE(o.exited(0)) << o.describe();
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(second.exited(1)) << second.describe();
  EXPECT_EQ(second.err, "kel_lst: another kel_lst run (pid " + std::to_string(first) +
                            ") is working in \"" + fs::canonical(board.dir()).string() + "\"\n");
  EXPECT_EQ(afterSecond, whileHeld) << "the second run touched the first one's files";
  EXPECT_NE(board.read("MLIST.TXT").find("QMODEM.ZIP"), std::string::npos);
  EXPECT_TRUE(leftovers(board.snapshot()).empty());
}

// SIGKILL (the OOM killer, a power cut) leaves temporaries and work files;
// the next run removes them and completes.
TEST(Commit, AKilledRunAndTheRunAfterIt) {
  Board board;
  const fs::path pidFile = board.dir().parent_path() / "sorter.pid";
  const fs::path go = board.dir().parent_path() / "go";
  holdInSorter(board, pidFile, go);
  Launch how;
  how.during = signalOnceStarted(pidFile, SIGKILL);
  const std::string lastList = board.read("MLIST.TXT"), lastBulletin = board.read("BULLET1.TXT");
  Outcome killed = board.run(how);
  ASSERT_TRUE(killed.killedBy(SIGKILL)) << killed.describe();
  // A sorter side by side that the kill missed goes on, and ends.
  writeFile(go, "");
  waitUntilUnlocked(board.dir());
  ASSERT_GE(leftovers(board.snapshot()).size(), 3u) << "temporaries of both documents, hold_fil";
  EXPECT_EQ(board.read("MLIST.TXT"), lastList);
  EXPECT_EQ(board.read("BULLET1.TXT"), lastBulletin);

  board.replaceHelper("sort.exe", "exec " + (fs::path(KEL_HELPER_DIR) / "sort.exe").string());
  Outcome o = board.run();
  EXPECT_TRUE(o.exited(0)) << o.describe();
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(leftovers(board.snapshot()).empty());
}

// An archiver killed outright leaves its temporary beside the archive, in
// the board or in a directory of its own, or beside last night's archive
// of another letter case (a board kept by DOS): the run named it in its
// journal before it started the archiver (guarantee 2), and its roll back
// removes it; the next run completes.
TEST(Commit, AKilledArchiverAndTheRunAfterIt) {
  struct Case {
    std::string compressed;
    std::string archive;  // as it stands, last night's or made
  };
  for (const Case& c : {Case{"MLIST", "MLIST.ZIP"}, Case{"arch/MLIST", "arch/MLIST.ZIP"},
                        Case{"arch/MLIST", "arch/mlist.zip"}}) {
    const std::string& compressed = c.compressed;
    SCOPED_TRACE(c.archive);
    Board board;
    fs::create_directory(board / "arch");
    board.setSetting(5, compressed);
    if (c.archive == "arch/mlist.zip") {
      ASSERT_TRUE(board.archiveLastNight());
      fs::rename(board / "MLIST.ZIP", board / c.archive);
    }
    board.replaceHelper("pkzip", ": >" + c.archive + ".kel-tmp; kill -KILL $$");
    Outcome killed = board.run();
    EXPECT_TRUE(killed.exited(1)) << killed.describe();
    EXPECT_EQ(killed.err, "kel_lst: archiver failed: \"pkzip " + compressed +
                              "  MLIST.TXT \" killed by signal 9\n");
    EXPECT_TRUE(leftovers(board.snapshot()).empty());

    board.replaceHelper("pkzip", "exec " + (fs::path(KEL_HELPER_DIR) / "pkzip").string() + " \"$@\"");
    Outcome o = board.run();
    EXPECT_TRUE(o.exited(0)) << o.describe();
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(fs::exists(board / c.archive));
    EXPECT_TRUE(leftovers(board.snapshot()).empty());
  }
}

// Killed (SIGKILL, a power cut) while the archiver works, tonight's
// documents in place and last night's kept with a copy of last night's
// archive (or its absence in the journal): the next run puts last night's
// list, bulletin and archive back, with their permissions, before anything
// else, so that even when it fails they are last night's (guarantee 4).
TEST(Commit, KilledWhileTheArchiverWorks) {
  for (bool archiveLastNight : {true, false}) {
    for (bool nextFails : {true, false}) {
      SCOPED_TRACE(std::string(archiveLastNight ? "an archive" : "no archive") +
                   (nextFails ? ", the next run fails" : ", the next run completes"));
      Board board;
      const std::string pkzip = (fs::path(KEL_HELPER_DIR) / "pkzip").string();
      if (archiveLastNight) {
        ASSERT_TRUE(board.archiveLastNight());
        ASSERT_EQ(chmod((board / "MLIST.ZIP").c_str(), 0600), 0);
      }
      ASSERT_EQ(chmod((board / "BULLET1.TXT").c_str(), 0640), 0);
      const Snapshot lastNight = board.snapshot();
      const Modes modes = modesOf(board.dir());
      const fs::path pidFile = board.dir().parent_path() / "archiver.pid";
      // Half an archive in place, then at work for ever.
      board.replaceHelper("pkzip", "printf half >>MLIST.ZIP; echo $$ >" + pidFile.string() +
                                       "; while :; do sleep 0.02; done");
      Launch how;
      how.during = signalOnceStarted(pidFile, SIGKILL);
      Outcome killed = board.run(how);
      ASSERT_TRUE(killed.killedBy(SIGKILL)) << killed.describe();
      waitUntilUnlocked(board.dir());
      const Snapshot left = board.snapshot();
      EXPECT_NE(left.at("MLIST.TXT"), lastNight.at("MLIST.TXT")) << "tonight's list in place";
      EXPECT_EQ(leftovers(left).size(), archiveLastNight ? 4u : 3u)
          << "the journal, both documents kept, the archive's copy (guarantee 1)";

      board.replaceHelper("pkzip", "exec " + pkzip + " \"$@\"");
      if (nextFails) board.replaceHelper("sort.exe", "exit 3");
      Outcome o = board.run();
      if (nextFails) {
        EXPECT_TRUE(o.exited(1)) << o.describe();
        EXPECT_EQ(o.err, "kel_lst: sort failed: \"sort.exe <hold_fil >new_fil\" exited with status 3\n");
        EXPECT_EQ(board.snapshot(), lastNight);
        EXPECT_EQ(modesOf(board.dir()), modes);
      } else {
        EXPECT_TRUE(o.exited(0)) << o.describe();
        EXPECT_EQ(o.err, "");
        EXPECT_NE(board.read("MLIST.TXT").find("QMODEM.ZIP"), std::string::npos);
        EXPECT_NE(board.read("MLIST.ZIP"), left.at("MLIST.ZIP"));
        EXPECT_TRUE(leftovers(board.snapshot()).empty());
      }
    }
  }
}

// The run alone killed outright (the OOM killer, `kill -9` of its number)
// while the archiver works: the archiver goes on. While it does, the board
// stays locked, so no next run puts last night's back under it; once it
// has ended, the next run puts last night's list, bulletin and archive
// back, whatever the archiver did to the archive meanwhile.
TEST(Commit, TheRunAloneKilledWhileTheArchiverWorks) {
  Board board;
  ASSERT_TRUE(board.archiveLastNight());
  const Snapshot lastNight = board.snapshot();
  const fs::path pidFile = board.dir().parent_path() / "archiver.pid";
  const fs::path go = board.dir().parent_path() / "go";
  board.replaceHelper("pkzip", "echo $$ >" + pidFile.string() + "; " + waitForGoAhead(go) +
                                   "; printf late >>MLIST.ZIP");
  Launch how;
  pid_t run = 0;
  how.beforeStart = [&](pid_t pid) { run = pid; };
  how.during = [&](pid_t pid) {
    if (readFile(pidFile).empty()) return false;
    kill(pid, SIGKILL);
    return true;
  };
  Outcome killed = board.run(how);
  ASSERT_TRUE(killed.killedBy(SIGKILL)) << killed.describe();
  const pid_t archiver = std::atoi(readFile(pidFile).c_str());
  ASSERT_EQ(kill(archiver, 0), 0) << "the archiver goes on";
  const Snapshot left = board.snapshot();

  board.replaceHelper("pkzip", "exec " + (fs::path(KEL_HELPER_DIR) / "pkzip").string() + " \"$@\"");
  board.replaceHelper("sort.exe", "exit 3");
  Outcome meanwhile = board.run();
  EXPECT_TRUE(meanwhile.exited(1)) << meanwhile.describe();
  EXPECT_EQ(meanwhile.err, "kel_lst: kel_lst run " + std::to_string(run) +
                               " has ended, but a program it started is still working in \"" +
                               fs::canonical(board.dir()).string() + "\"\n");
  EXPECT_EQ(board.snapshot(), left);

  writeFile(go, "");
  for (int i = 0; i < 1000 && kill(archiver, 0) == 0; ++i) usleep(10000);
  ASSERT_NE(kill(archiver, 0), 0) << "the archiver has ended";
  Outcome o = board.run();
  EXPECT_TRUE(o.exited(1)) << o.describe();
  EXPECT_EQ(o.err, "kel_lst: sort failed: \"sort.exe <hold_fil >new_fil\" exited with status 3\n");
  EXPECT_EQ(board.snapshot(), lastNight);
}

// A document that was not there last night (a new-files list asked for
// the first time, a UTF-8 copy, a web page and a JSON list in a new place) and a run killed outright
// while the archiver works: the next run takes it away with tonight's
// other documents, so that even when it fails the board is last night's.
TEST(Commit, KilledWhileTheArchiverWorksWithADocumentNewTonight) {
  for (bool nextFails : {true, false}) {
    SCOPED_TRACE(nextFails ? "the next run fails" : "the next run completes");
    Board board;
    ASSERT_TRUE(board.archiveLastNight());
    fs::create_directory(board / "web");
    const Snapshot lastNight = board.snapshot();
    const fs::path pidFile = board.dir().parent_path() / "archiver.pid";
    board.replaceHelper("pkzip", "echo $$ >" + pidFile.string() + "; while :; do sleep 0.02; done");
    Launch how;
    how.args = {"--new-since=1990-01-01", "--new-list=NEW.TXT", "--utf8=web/LIST.UTF8",
                "--html=web/files.html", "--json=files.json"};
    how.during = signalOnceStarted(pidFile, SIGKILL);
    Outcome killed = board.run(how);
    ASSERT_TRUE(killed.killedBy(SIGKILL)) << killed.describe();
    waitUntilUnlocked(board.dir());
    ASSERT_TRUE(fs::exists(board / "NEW.TXT"));
    ASSERT_TRUE(fs::exists(board / "web/LIST.UTF8"));
    ASSERT_TRUE(fs::exists(board / "web/files.html"));
    ASSERT_TRUE(fs::exists(board / "files.json"));

    board.replaceHelper("pkzip", "exec " + (fs::path(KEL_HELPER_DIR) / "pkzip").string() + " \"$@\"");
    if (nextFails) board.replaceHelper("sort.exe", "exit 3");
    Launch next;
    next.args = how.args;
    Outcome o = board.run(next);
    if (nextFails) {
      EXPECT_TRUE(o.exited(1)) << o.describe();
      EXPECT_EQ(board.snapshot(), lastNight);
    } else {
      EXPECT_TRUE(o.exited(0)) << o.describe();
      EXPECT_EQ(o.err, "");
      EXPECT_TRUE(fs::exists(board / "NEW.TXT"));
      EXPECT_TRUE(fs::exists(board / "web/LIST.UTF8"));
      EXPECT_TRUE(fs::exists(board / "web/files.html"));
      EXPECT_TRUE(fs::exists(board / "files.json"));
      EXPECT_TRUE(leftovers(board.snapshot()).empty());
    }
  }
}

// Last night's archive cannot be read, so no copy of it can be kept: the
// run ends before anything is put in place.
TEST(Commit, LastNightsArchiveThatCannotBeKept) {
  Board board;
  ASSERT_TRUE(board.archiveLastNight());
  const Snapshot before = board.snapshot();
  Launch how;
  how.unprivileged = true;
  how.beforeStart = [&](pid_t) { ASSERT_EQ(chmod((board / "MLIST.ZIP").c_str(), 0), 0); };
  Outcome o = board.run(how);
  ASSERT_EQ(chmod((board / "MLIST.ZIP").c_str(), 0644), 0);
  EXPECT_TRUE(o.exited(1)) << o.describe();
  EXPECT_EQ(o.err, "kel_lst: cannot keep last night's archive: \"MLIST.ZIP\": Permission denied\n");
  EXPECT_EQ(board.snapshot(), before);
}

// Links planted under the names the run will make its files under, all
// pointing at a file outside the board: none is written through. A
// temporary's or kept copy's name taken ends the run before anything is
// written, and what stands there stays (guarantee 7 of platform/journal.h).
TEST(Commit, LinksPlantedWhereTheRunMakesItsFiles) {
  struct Case {
    const char* name;
    const char* error;  // null: the run completes
  };
  for (const Case& c : {
           Case{"MLIST.TXT.kel-tmp",
                "kel_lst.cfg line 4 (Directory Text File): cannot create \"MLIST.TXT.kel-tmp\": "
                "File exists (not made by kel_lst; remove it if it is a leftover)"},
           Case{"BULLET1.TXT.kel-tmp",
                "kel_lst.cfg line 8 (bulletin): cannot create \"BULLET1.TXT.kel-tmp\": File "
                "exists (not made by kel_lst; remove it if it is a leftover)"},
           Case{"MLIST.TXT.kel-old",
                "kel_lst.cfg line 4 (Directory Text File): cannot create \"MLIST.TXT.kel-old\": "
                "File exists (not made by kel_lst; remove it if it is a leftover)"},
           Case{"hold_fil", nullptr},
           Case{"new_fil", nullptr},
       }) {
    SCOPED_TRACE(c.name);
    Board board;
    const fs::path victim = board.dir().parent_path() / "victim";
    writeFile(victim, "not the board's\n");
    fs::create_symlink(victim, board / c.name);
    const Snapshot lastNight = board.snapshot();
    Outcome o = board.run();
    EXPECT_EQ(readFile(victim), "not the board's\n");
    if (c.error) {
      EXPECT_TRUE(o.exited(1)) << o.describe();
      EXPECT_EQ(o.err, "kel_lst: "s + c.error + "\n");
      EXPECT_EQ(board.snapshot(), lastNight);
    } else {
      EXPECT_TRUE(o.exited(0)) << o.describe();
      EXPECT_EQ(o.err, "");
      EXPECT_NE(board.read("MLIST.TXT").find("Total Files in BBS"), std::string::npos);
      EXPECT_TRUE(leftovers(board.snapshot()).empty());
    }
  }
}

// A list and an archive linked into a download area and a bulletin linked
// into the BBS's text directory stay linked: the files they name are
// replaced, with their permissions and owner.
TEST(Commit, DocumentsThatAreLinks) {
  Board board;
  const fs::path shared = board.dir().parent_path() / "shared";
  fs::create_directory(shared);
  fs::create_directory(board / "text");
  writeFile(shared / "list.txt", "last night's list\r\n");
  board.write("text/bull.txt", "last night's bulletin\r\n");
  ASSERT_EQ(chmod((shared / "list.txt").c_str(), 0600), 0);
  ASSERT_EQ(chmod((board / "text/bull.txt").c_str(), 0640), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown((shared / "list.txt").c_str(), 1234, 4321), 0);
  }
  fs::remove(board / "MLIST.TXT");
  fs::remove(board / "BULLET1.TXT");
  fs::create_symlink("../shared/list.txt", board / "MLIST.TXT");
  fs::create_symlink("text/bull.txt", board / "BULLET1.TXT");
  ASSERT_TRUE(board.archiveLastNight());
  fs::rename(board / "MLIST.ZIP", shared / "list.zip");
  const std::string lastArchive = readFile(shared / "list.zip");
  ASSERT_EQ(chmod((shared / "list.zip").c_str(), 0604), 0);
  fs::create_symlink("../shared/list.zip", board / "MLIST.ZIP");

  Outcome o = board.run();
  ASSERT_TRUE(o.exited(0)) << o.describe();
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(fs::read_symlink(board / "MLIST.TXT"), "../shared/list.txt");
  EXPECT_EQ(fs::read_symlink(board / "BULLET1.TXT"), "text/bull.txt");
  EXPECT_NE(readFile(shared / "list.txt").find("Total Files in BBS"), std::string::npos);
  EXPECT_NE(board.read("text/bull.txt").find("Master List of Files"), std::string::npos);
  struct stat list, bulletin;
  ASSERT_EQ(stat((shared / "list.txt").c_str(), &list), 0);
  ASSERT_EQ(stat((board / "text/bull.txt").c_str(), &bulletin), 0);
  EXPECT_EQ(list.st_mode & 07777, 0600u);
  EXPECT_EQ(bulletin.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(list.st_uid, 1234u);
    EXPECT_EQ(list.st_gid, 4321u);
  }
  EXPECT_EQ(fs::read_symlink(board / "MLIST.ZIP"), "../shared/list.zip");
  EXPECT_NE(readFile(shared / "list.zip"), lastArchive);
  EXPECT_EQ(modesOf(shared)["list.zip"], 0604u);
  EXPECT_EQ(snapshotOf(shared).size(), 2u) << "only the list and its archive in the download area";
  EXPECT_TRUE(leftovers(board.snapshot()).empty());
}

// kel_lst.cfg names the programs the run starts: a board directory or a
// kel_lst.cfg that others may write is warned of, and the run completes.
TEST(Commit, OthersWhoMayWriteTheBoardAreWarnedOf) {
  struct Case {
    const char* path;  // in the board
    fs::perms added;
    const char* warning;  // "%s" stands for the board directory
  };
  for (const Case& c : {
           Case{".", fs::perms::group_write,
                "board directory writable by other users: \"%s\": they could change what the run "
                "reads and starts"},
           Case{"kel_lst.cfg", fs::perms::others_write,
                "kel_lst.cfg writable by other users: \"kel_lst.cfg\": it names the programs the run "
                "starts"},
       }) {
    SCOPED_TRACE(c.path);
    Board board;
    fs::permissions(board / c.path, c.added, fs::perm_options::add);
    Outcome o = board.run();
    EXPECT_TRUE(o.exited(0)) << o.describe();
    std::string warning = c.warning;
    if (size_t at = warning.find("%s"); at != std::string::npos)
      warning.replace(at, 2, fs::canonical(board.dir()).string());
    EXPECT_EQ(o.err, "kel_lst: warning: " + warning + "\n");
  }
}

}  // namespace
}  // namespace kel::faults
