/*
 * Exercises the file helpers on real files in scratch directories: existence, removal, identity,
 * and the clean-up after a killed run. The clean-up tests fork and reap a child to get a process
 * number with no process behind it, then lay out leftovers by hand, named as the document,
 * ".kel-", a kind and that number. One call of removeStaleTemporaries follows, and the names and
 * contents that remain are compared with last night's or tonight's state.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/file_ops.h"
#include "support/temp_dir.h"

namespace kel {
namespace {

// Mode 0 shows that existence must not depend on being able to open the file. A directory gives
// false although the name is taken.
TEST(FileOps, ExistsCountsRegularFilesOnly) {
  testing::TempDir dir;
  std::string f = dir.write("f", "x");
  chmod(f.c_str(), 0);  // unreadable still exists
  EXPECT_TRUE(fileExists(f));
  EXPECT_TRUE(fileExists(dir.write(".hidden", "")));
  EXPECT_FALSE(fileExists(dir.path()));
  EXPECT_FALSE(fileExists(dir.file("missing")));
}

TEST(FileOps, RemoveMissingFileIsNoError) {
  testing::TempDir dir;
  EXPECT_TRUE(removeFile(dir.file("missing")));
  std::string f = dir.write("f", "x");
  EXPECT_TRUE(removeFile(f));
  EXPECT_FALSE(fileExists(f));
}

TEST(FileOps, IdentityRecognisesTwoNamesOfOneFile) {
  testing::TempDir dir;
  std::string f = dir.write("f", "x");
  ASSERT_EQ(symlink(f.c_str(), dir.file("link").c_str()), 0);
  // The symlink is followed to its target. g holds the same byte as f and must still differ, so
  // content plays no part.
  EXPECT_EQ(fileIdentity(f), fileIdentity(dir.file("link")));
  EXPECT_EQ(fileIdentity(f), fileIdentity(dir.path() + "/./f"));
  EXPECT_NE(fileIdentity(f), fileIdentity(dir.write("g", "x")));
  EXPECT_FALSE(fileIdentity(dir.file("missing")).has_value());
}

TEST(FileOps, SameFileByIdentityOrByPathBeforeItExists) {
  testing::TempDir dir;
  std::string f = dir.write("f", "x");
  ASSERT_EQ(symlink(f.c_str(), dir.file("link").c_str()), 0);
  // "here" leads back to the directory itself, so here/new can match new only if the parent is
  // resolved through the link.
  ASSERT_EQ(symlink(dir.path().c_str(), dir.file("here").c_str()), 0);
  struct Case {
    std::string a, b;
    bool same;
  };
  // The whole table is built before the loop: g exists by then, while new, other and sub are never
  // created. The sub/../new row therefore needs ".." folded in the path's text, as the system
  // cannot walk through a missing sub.
  const Case cases[] = {
      {f, dir.file("link"), true},                   // a link to it
      {f, dir.path() + "/./f", true},                // another spelling
      {f, dir.write("g", "x"), false},               // another file
      {dir.file("new"), dir.path() + "/sub/../new", true},  // not there yet: by path
      {dir.file("new"), dir.file("here") + "/new", true},  // through a linked directory
      {dir.file("new"), dir.file("other"), false},
      {f, dir.file("new"), false},                   // one exists, one not
      {"", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(sameFile(c.a, c.b), c.same) << c.a << " / " << c.b;
}

// What a run killed at each moment of putting its documents in place, and
// of the archiver's work, leaves, and what the next run's clean-up makes of
// it: last night's list and archive back while the run was not done,
// tonight's when it was; no temporary, kept document or archive's copy
// either way.
TEST(FileOps, StaleTemporariesOfAKilledRunGoAndLastNightsComesBack) {
  // _exit keeps the child from running exit handlers and flushing output buffers inherited from
  // the test. The waitpid has to come before the number is used, because an unreaped child still
  // holds its pid.
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string n = std::to_string(dead);
  struct Case {
    const char* moment;
    std::function<void(const testing::TempDir&)> leave;
    const char* list;  // what MLIST.TXT holds afterwards; null: none
    const char* archive = nullptr;  // what MLIST.ZIP holds afterwards; null: none
  };
  // A hard link: the list and its kept copy are one file under two names until the list is
  // replaced. A failed ASSERT_EQ leaves only this lambda, not the test.
  auto link = [](const testing::TempDir& d, const std::string& from, const std::string& to) {
    ASSERT_EQ(::link(d.file(from).c_str(), d.file(to).c_str()), 0);
  };
  // Read together, the rows set these rules: a kel-tmp, kel-arc or kel-none file of the dead
  // process means its run was not done. Then kel-old goes back as the list, kel-arc as the
  // archive, and a document marked kel-new or kel-none is deleted, since there was none before.
  // With only a kel-old or kel-new left, the run counts as done and just that file goes.
  const Case cases[] = {
      {"the list kept as a second name, not yet replaced",
       [&](const testing::TempDir& d) {
         d.write("MLIST.TXT", "last night");
         link(d, "MLIST.TXT", "MLIST.TXT.kel-old." + n);
         d.write("MLIST.TXT.kel-tmp." + n, "tonight");
         d.write("BULLET1.TXT.kel-tmp." + n, "tonight");
       },
       "last night"},
      {"the list replaced, the bulletin not",
       [&](const testing::TempDir& d) {
         d.write("MLIST.TXT", "tonight");
         d.write("MLIST.TXT.kel-old." + n, "last night");
         d.write("BULLET1.TXT.kel-tmp." + n, "tonight");
       },
       "last night"},
      {"the list renamed aside (no second names on this file system)",
       [&](const testing::TempDir& d) {
         // MLIST.TXT is absent here as in the last row, but the outcome is the opposite: the
         // temporaries show that the run died, so the kept list returns.
         d.write("MLIST.TXT.kel-old." + n, "last night");
         d.write("MLIST.TXT.kel-tmp." + n, "tonight");
         d.write("BULLET1.TXT.kel-tmp." + n, "tonight");
       },
       "last night"},
      {"all in place, the kept list not yet removed",
       [&](const testing::TempDir& d) {
         d.write("MLIST.TXT", "tonight");
         d.write("MLIST.TXT.kel-old." + n, "last night");
       },
       "tonight"},
      {"the list's temporary numbered, the run killed before its end",
       [&](const testing::TempDir& d) {
         d.write("MLIST.TXT", "last night");
         // A kel-tmp name may carry "-1" after the process number; the loop below checks that a
         // kel-old name may not.
         d.write("MLIST.TXT.kel-tmp." + n + "-1", "half");
       },
       "last night"},
      {"all in place, the archive's copy half made",
       [&](const testing::TempDir& d) {
         d.write("MLIST.TXT", "last night");
         d.write("MLIST.ZIP", "last night's archive");
         d.write("MLIST.ZIP.kel-tmp." + n, "last");
       },
       "last night", "last night's archive"},
      {"all in place, the archiver at work on last night's archive",
       [&](const testing::TempDir& d) {
         d.write("MLIST.TXT", "tonight");
         d.write("MLIST.TXT.kel-old." + n, "last night");
         d.write("MLIST.ZIP", "last night's archive, half changed");
         d.write("MLIST.ZIP.kel-arc." + n, "last night's archive");
       },
       "last night", "last night's archive"},
      {"all in place, the archiver at work where there was no archive",
       [&](const testing::TempDir& d) {
         d.write("MLIST.TXT", "tonight");
         d.write("MLIST.TXT.kel-old." + n, "last night");
         d.write("MLIST.ZIP", "tonight's archive");
         d.write("MLIST.ZIP.kel-none." + n, "");
       },
       "last night"},
      {"the archiver at work, the list new tonight (no list last night)",
       [&](const testing::TempDir& d) {
         d.write("MLIST.TXT", "tonight");
         d.write("MLIST.TXT.kel-new." + n, "");
         d.write("MLIST.ZIP", "last night's archive, half changed");
         d.write("MLIST.ZIP.kel-arc." + n, "last night's archive");
       },
       nullptr, "last night's archive"},
      {"all done, the new list's mark not yet removed",
       [&](const testing::TempDir& d) {
         d.write("MLIST.TXT", "tonight");
         d.write("MLIST.TXT.kel-new." + n, "");
       },
       "tonight"},
      {"the archiver done, the list deleted as asked, its kept copy not yet removed",
       [&](const testing::TempDir& d) {
         d.write("MLIST.TXT.kel-old." + n, "last night");
         d.write("MLIST.ZIP", "tonight's archive");
       },
       nullptr, "tonight's archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment);
    testing::TempDir dir;
    c.leave(dir);
    // A live process's temporary, and names that are none of this program's.
    const std::string live = "BULLET1.TXT.kel-tmp." + std::to_string(getppid());
    // The parent process is still running, so its temporary must stay. Nor may it count as a sign
    // of the killed run, or the rows expecting "tonight" would get last night's list back.
    dir.write(live, "another run's");
    dir.write("MLIST.TXT.kel-tmp.", "no number");
    dir.write("MLIST.TXT.kel-old." + n + "-1", "not a kept name");
    removeStaleTemporaries({{dir.path(), ""}});
    std::vector<std::string> left = {live};
    if (c.list) {
      EXPECT_EQ(dir.read("MLIST.TXT"), c.list);
      left.push_back("MLIST.TXT");
    }
    left.insert(left.end(), {"MLIST.TXT.kel-old." + n + "-1", "MLIST.TXT.kel-tmp."});
    if (c.archive) {
      EXPECT_EQ(dir.read("MLIST.ZIP"), c.archive);
      left.push_back("MLIST.ZIP");
    }
    // The vectors are compared in order, which is why the names were added in byte order. A null
    // list or archive is checked here too, as its name is then not among those expected.
    EXPECT_EQ(testing::listDir(dir.path()), left);
  }
}

// The list in a download area, the bulletin in the BBS's text directory:
// the bulletin's temporary tells that the run died before the list's kept
// copy could go, and the list goes back. Elsewhere than the board only the
// document's own names are touched.
TEST(FileOps, AKilledRunIsKnownByATemporaryInAnyPlace) {
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string n = std::to_string(dead);
  testing::TempDir dir;
  std::filesystem::create_directory(dir.file("files"));
  std::filesystem::create_directory(dir.file("text"));
  dir.write("files/MLIST.TXT", "tonight");
  dir.write("files/MLIST.TXT.kel-old." + n, "last night");
  dir.write("files/OTHER.ZIP.kel-tmp." + n, "not the list's");
  dir.write("text/BULLET1.TXT", "last night");
  dir.write("text/BULLET1.TXT.kel-tmp." + n, "tonight");
  // "files" comes before "text", so signs of a killed run must be gathered from all places before
  // a kept copy is dealt with. Judged alone, "files" shows only a kel-old under its prefix, and
  // last night's list would be dropped.
  removeStaleTemporaries({{dir.path(), ""},
                          {dir.file("files"), "MLIST.TXT.kel-"},
                          {dir.file("text"), "BULLET1.TXT.kel-"},
                          {dir.file("text"), "BULLET1.TXT.kel-"}});  // listed twice
  EXPECT_EQ(dir.read("files/MLIST.TXT"), "last night");
  EXPECT_EQ(testing::listDir(dir.file("files")),
            (std::vector<std::string>{"MLIST.TXT", "OTHER.ZIP.kel-tmp." + n}));
  EXPECT_EQ(testing::listDir(dir.file("text")), std::vector<std::string>{"BULLET1.TXT"});
}

}  // namespace
}  // namespace kel
