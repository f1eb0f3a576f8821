// The journal and the replace type: what a run killed at each moment
// leaves is brought back by one replay (guarantees 1-4 and 6 of
// platform/journal.h), and a replacement is whole or absent.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/journal.h"
#include "platform/replace_file.h"
#include "support/temp_dir.h"

namespace kel {
namespace {

namespace fs = std::filesystem;
using Kind = JournalEntry::Kind;

TEST(Journal, TextReadsBackAsWritten) {
  // The kept entry's name holds a tab, a backslash and a newline. In the journal a tab parts the
  // fields and a newline ends the entry, so these must be escaped or the name would read back as
  // several fields or lines.
  const std::vector<JournalEntry> entries = {
      {Kind::kTemporary, "/b/MLIST.TXT.kel-tmp", ""},
      {Kind::kWorkFile, "/b/hold_fil", ""},
      {Kind::kWorkDirectory, "/b/job 1", ""},
      {Kind::kKept, "/b/a\tb\\c\nd", "/b/a\tb\\c\nd.kel-old"},
      {Kind::kAbsent, "/b/NEW.TXT", ""},
  };
  for (bool committed : {false, true}) {
    std::vector<JournalEntry> read;
    // Starts as the opposite of what is expected, so a parse that forgets to set it fails in both
    // rounds.
    bool c = !committed;
    long pid = 0;
    std::string err;
    ASSERT_TRUE(parseJournal(journalText(42, entries, committed), &read, &c, &pid, &err)) << err;
    EXPECT_EQ(read, entries);
    EXPECT_EQ(c, committed);
    EXPECT_EQ(pid, 42);
  }
}

// A line cut short by a crash announced nothing that began; any other
// text is refused whole (guarantee 6).
TEST(Journal, ParsingRefusesWhatIsNoJournal) {
  const std::string head = "kel_lst journal 1\npid 7\n";
  struct Case {
    std::string text;
    const char* error;  // null: parsed
    size_t entries = 0;
  };
  // What decides is whether the last line has its newline. In the fourth case the temporary line
  // is whole and the kept line stops at "/b/x.ke", so one entry is read and no error given. Each
  // refused text ends in a newline, so its fault cannot be put down to a crash: a header cut at
  // "kel_lst jou" is accepted, but a whole header with no pid line after it is not.
  const Case cases[] = {
      {"", nullptr},
      {"kel_lst jou", nullptr},
      {head, nullptr},
      {head + "temporary\t/b/x.kel-tmp\n" + "kept\t/b/x\t/b/x.ke", nullptr, 1},
      {head + "commit\n", nullptr},
      {"kel_lst journal 2\npid 7\n", "line 1: not a kel_lst journal of this version"},
      {"kel_lst journal 1\n", "line 2: no pid line"},
      {"kel_lst journal 1\npid x\n", "line 2: no pid line"},
      {head + "rename\t/b/x\n", "line 3: not a journal entry"},
      {head + "kept\t/b/x\n", "line 3: not a journal entry"},
      {head + "absent\t/b/x\t/b/y\n", "line 3: not a journal entry"},
      {head + "absent\tx\n", "line 3: not a whole file name"},
      {head + "absent\t\n", "line 3: not a whole file name"},
      {head + "absent\t/b/\\q\n", "line 3: not a whole file name"},
      {head + "commit\nabsent\t/b/x\n", "line 4: a line after commit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<JournalEntry> entries;
    bool committed = false;
    long pid = 0;
    std::string err;
    EXPECT_EQ(parseJournal(c.text, &entries, &committed, &pid, &err), c.error == nullptr);
    // On success the reason must stay empty, not merely go unread.
    EXPECT_EQ(err, c.error ? c.error : "");
    if (!c.error) {
      EXPECT_EQ(entries.size(), c.entries);
    }
  }
}

// A journal as a run killed at each moment leaves it, and the files as
// they stand then: the next run's replay brings last night's back (no
// commit yet) or finishes tonight's (committed), and deletes the journal.
TEST(Journal, RecoveryAtEveryMoment) {
  // The entries hold relative names because each case gets its own directory only when it runs;
  // the loop below makes them whole.
  struct Case {
    const char* moment;
    std::function<void(const testing::TempDir&)> leave;
    std::vector<JournalEntry> entries;  // names relative to the directory
    bool committed;
    std::vector<std::pair<std::string, std::string>> after;  // every file and its bytes
  };
  auto lastNight = [](const testing::TempDir& d) {
    d.write("MLIST.TXT", "last list");
    d.write("BULLET1.TXT", "last bulletin");
  };
  // The result is compared as a vector, so the names must stand in the order in which listDir
  // returns them.
  const std::vector<std::pair<std::string, std::string>> last = {{"BULLET1.TXT", "last bulletin"},
                                                                  {"MLIST.TXT", "last list"}};
  // Entries are recorded before the files are made, so a journal may name files that are not
  // there: the first moment has no BULLET1.TXT.kel-tmp, the second no hold_fil. Replay must take a
  // missing one as already gone.
  const std::vector<JournalEntry> writing = {{Kind::kTemporary, "MLIST.TXT.kel-tmp", ""},
                                             {Kind::kTemporary, "BULLET1.TXT.kel-tmp", ""},
                                             {Kind::kWorkFile, "hold_fil", ""}};
  auto with = [&](std::vector<JournalEntry> more) {
    std::vector<JournalEntry> all = writing;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // The path is the document's own name, the copy is where last night's bytes are kept while
  // tonight's take that name.
  const JournalEntry keptList{Kind::kKept, "MLIST.TXT", "MLIST.TXT.kel-old"};
  const JournalEntry keptBulletin{Kind::kKept, "BULLET1.TXT", "BULLET1.TXT.kel-old"};
  const Case cases[] = {
      {"writing the documents",
       [&](const testing::TempDir& d) {
         lastNight(d);
         d.write("MLIST.TXT.kel-tmp", "half");
         d.write("hold_fil", "work");
       },
       writing, false, last},
      {"the list's kept line written, no link yet",
       [&](const testing::TempDir& d) {
         lastNight(d);
         d.write("MLIST.TXT.kel-tmp", "tonight");
         d.write("BULLET1.TXT.kel-tmp", "tonight");
       },
       with({keptList}), false, last},
      {"the list in place, last night's linked",
       [&](const testing::TempDir& d) {
         lastNight(d);
         ASSERT_EQ(link(d.file("MLIST.TXT").c_str(), d.file("MLIST.TXT.kel-old").c_str()), 0);
         d.write("BULLET1.TXT.kel-tmp", "tonight");
         d.write("MLIST.TXT.kel-tmp", "tonight");
         // The rename gives the name MLIST.TXT to tonight's file, and last night's bytes live on
         // only through the link made above. The bulletin's kept line is in the journal as well,
         // but its copy was never made, so replay must leave BULLET1.TXT as it stands.
         fs::rename(d.file("MLIST.TXT.kel-tmp"), d.file("MLIST.TXT"));
       },
       with({keptList, keptBulletin}), false, last},
      {"kept by link, not yet replaced: two names of one file",
       [&](const testing::TempDir& d) {
         lastNight(d);
         // POSIX rename succeeds and does nothing when both names are links to one file. Renaming
         // the copy back is therefore not enough here: MLIST.TXT.kel-old would remain, and the
         // expected listing does not have it.
         ASSERT_EQ(link(d.file("MLIST.TXT").c_str(), d.file("MLIST.TXT.kel-old").c_str()), 0);
       },
       with({keptList}), false, last},
      {"kept by rename, none in place",
       [&](const testing::TempDir& d) {
         d.write("BULLET1.TXT", "last bulletin");
         // Nothing stands at MLIST.TXT now, so the copy is the sole holder of last night's list. A
         // missing document must not be taken to mean that there is nothing to put back.
         d.write("MLIST.TXT.kel-old", "last list");
       },
       with({keptList}), false, last},
      {"a document new tonight in place",
       [&](const testing::TempDir& d) {
         lastNight(d);
         // An absent entry says that no file had this name before the run, so rolling back means
         // deleting it; there is no copy to restore.
         d.write("NEW.TXT", "tonight");
       },
       with({{Kind::kAbsent, "NEW.TXT", ""}}), false, last},
      {"a work directory with its files",
       [&](const testing::TempDir& d) {
         lastNight(d);
         fs::create_directories(d.file("job1/sub"));
         d.write("job1/hold_fil", "work");
         d.write("job1/sub/x", "work");
         // The link leads out of the work directory to last night's list. Deleting the tree must
         // remove the link itself and not what it points to, since MLIST.TXT is still expected
         // with its bytes.
         fs::create_symlink(d.file("MLIST.TXT"), d.file("job1/link"));
       },
       with({{Kind::kWorkDirectory, "job1", ""}}), false, last},
      {"a directory where a new document was to go is not the run's",
       [&](const testing::TempDir& d) {
         lastNight(d);
         // The absent entry alone would call for deletion, but the run puts files there, not
         // directories. Replay leaves it standing and still succeeds.
         fs::create_directory(d.file("NEW.TXT"));
       },
       with({{Kind::kAbsent, "NEW.TXT", ""}}), false,
       {{"BULLET1.TXT", "last bulletin"}, {"MLIST.TXT", "last list"}, {"NEW.TXT", "(directory)"}}},
      {"committed, the kept copies still there",
       [&](const testing::TempDir& d) {
         d.write("MLIST.TXT", "tonight list");
         d.write("MLIST.TXT.kel-old", "last list");
         d.write("BULLET1.TXT", "tonight bulletin");
         d.write("BULLET1.TXT.kel-old", "last bulletin");
         d.write("NEW.TXT", "tonight");
         // With the commit line the same entries are replayed the other way: the kept copies and
         // the work file go, tonight's documents stay. NEW.TXT, which its absent entry would
         // delete without a commit, stays too.
         d.write("hold_fil", "work");
       },
       with({keptList, keptBulletin, {Kind::kAbsent, "NEW.TXT", ""}}), true,
       {{"BULLET1.TXT", "tonight bulletin"}, {"MLIST.TXT", "tonight list"}, {"NEW.TXT", "tonight"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment);
    testing::TempDir dir;
    c.leave(dir);
    std::vector<JournalEntry> whole = c.entries;
    // The journal takes whole file names only. An empty copy is left empty, because prefixing the
    // directory would turn "no copy" into a name.
    for (JournalEntry& e : whole) {
      e.path = dir.file(e.path);
      if (!e.copy.empty()) e.copy = dir.file(e.copy);
    }
    // The journal lies in the directory that is listed afterwards, and no case expects it there,
    // so the comparison of files also proves that it was deleted.
    dir.write(kJournalFile, journalText(99999999, whole, c.committed));
    Journal journal(dir.file(kJournalFile));
    Journal::Found found = Journal::Found::kNone;
    std::vector<ReplayProblem> problems;
    std::string err;
    ASSERT_TRUE(journal.recover(&found, &problems, &err)) << err;
    EXPECT_EQ(found, c.committed ? Journal::Found::kFinished : Journal::Found::kRolledBack);
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : testing::listDir(dir.path())) {
      files.emplace_back(name, fs::is_directory(dir.file(name)) ? "(directory)" : dir.read(name));
    }
    EXPECT_EQ(files, c.after);
  }
}

// A journal that cannot be parsed, or a replay step that fails: the run is
// told, and the journal stays (nothing touched when it is not parsed).
TEST(Journal, WhatCannotBeReplayedStays) {
  testing::TempDir dir;
  dir.write("MLIST.TXT.kel-tmp", "tonight");
  const std::string bad = "kel_lst journal 1\npid 1\ntemporary\t" + dir.file("MLIST.TXT.kel-tmp") +
                          "\nrename\tx\n";
  dir.write(kJournalFile, bad);
  Journal journal(dir.file(kJournalFile));
  Journal::Found found;
  std::vector<ReplayProblem> problems;
  std::string err;
  EXPECT_FALSE(journal.recover(&found, &problems, &err));
  EXPECT_EQ(err, "line 4: not a journal entry");
  EXPECT_EQ(testing::listDir(dir.path()),
            (std::vector<std::string>{"MLIST.TXT.kel-tmp", kJournalFile}));

  // Root may write in a directory whatever its mode, so the step meant to fail would succeed. The
  // half above has already run by then.
  if (geteuid() == 0) GTEST_SKIP() << "root renames in a read-only directory";
  fs::create_directory(dir.file("ro"));
  dir.write("ro/MLIST.TXT.kel-old", "last");
  dir.write("ro/MLIST.TXT", "tonight");
  dir.write(kJournalFile, journalText(1, {{Kind::kKept, dir.file("ro/MLIST.TXT"),
                                           dir.file("ro/MLIST.TXT.kel-old")}},
                                      false));
  // Renaming needs write permission on the directory, not on the file, so this alone blocks
  // putting the copy back.
  ASSERT_EQ(chmod(dir.file("ro").c_str(), 0555), 0);
  err.clear();
  EXPECT_FALSE(journal.recover(&found, &problems, &err));
  // Restored before the checks: a failing ASSERT leaves the test at once, and a read-only
  // directory cannot be emptied. The second try below needs it as well.
  ASSERT_EQ(chmod(dir.file("ro").c_str(), 0755), 0);
  // False with an empty reason and a problem listed means that a step failed; a journal that
  // cannot be parsed gives a reason instead.
  EXPECT_EQ(err, "");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].what, "cannot put last night's back");
  EXPECT_EQ(problems[0].path, dir.file("ro/MLIST.TXT"));
  EXPECT_TRUE(fs::exists(dir.file(kJournalFile)));
  problems.clear();
  // The journal was kept after the failed step, so the same replay can simply be run again.
  EXPECT_TRUE(journal.recover(&found, &problems, &err)) << "tried again, it succeeds";
  EXPECT_EQ(dir.read("ro/MLIST.TXT"), "last");
}

// Recorded entries reach the file before the caller acts, with whole
// paths; a roll back undoes them, a commit keeps tonight's; either way the
// journal is gone (guarantee 3).
TEST(Journal, RecordThenRollBackOrCommit) {
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "commit" : "roll back");
    // The names below are relative, while the journal text expected further down has whole ones,
    // so this also checks that recording completes them.
    testing::ScratchDir here("journal");
    testing::writeFile("MLIST.TXT", "last");
    Journal journal;
    std::string err;
    // Recorded before the file is made: a crash between the two then leaves an entry without a
    // file, which replay tolerates, and not a file that no entry names.
    ASSERT_TRUE(journal.record({Kind::kWorkFile, "hold_fil", ""}, &err)) << err;
    testing::writeFile("hold_fil", "work");
    ReplaceFile list;
    // Given the journal, begin records the temporary itself; the test never does, yet the line is
    // expected below.
    ASSERT_TRUE(list.begin("MLIST.TXT", {&journal, ""}, &err)) << err;
    ASSERT_TRUE(list.write("tonight", &err)) << err;
    ASSERT_TRUE(list.close(&err)) << err;
    // The order matters: first the kept line, then the link, then the replacement. Once the list
    // is committed, last night's bytes can be reached only through the link.
    ASSERT_TRUE(journal.record({Kind::kKept, "MLIST.TXT", keptNameFor("MLIST.TXT")}, &err)) << err;
    ASSERT_EQ(link("MLIST.TXT", "MLIST.TXT.kel-old"), 0);
    ASSERT_TRUE(list.commit(&err)) << err;
    const std::string dir = here.path().string();
    // No commit line yet: committing the list only puts that one file in place, and the journal's
    // own commit decides for the whole run. Until then everything can be rolled back.
    EXPECT_EQ(testing::readFile(kJournalFile),
              "kel_lst journal 1\npid " + std::to_string(getpid()) + "\nwork\t" + dir +
                  "/hold_fil\ntemporary\t" + dir + "/MLIST.TXT.kel-tmp\nkept\t" + dir +
                  "/MLIST.TXT\t" + dir + "/MLIST.TXT.kel-old\n");
    std::vector<ReplayProblem> problems;
    if (commit) {
      EXPECT_TRUE(journal.commit(&problems, &err)) << err;
    } else {
      EXPECT_TRUE(journal.rollBack(&problems));
    }
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(testing::readFile("MLIST.TXT"), commit ? "tonight" : "last");
    EXPECT_EQ(testing::listDir("."), std::vector<std::string>{"MLIST.TXT"});
  }
}

// The replace type: through a link to the file it names, with its mode;
// nothing standing at the temporary's name is opened; a discarded or
// failed replacement leaves the file as it was.
TEST(ReplaceFile, WritesBesideThenReplaces) {
  testing::TempDir dir;
  fs::create_directory(dir.file("shared"));
  dir.write("shared/list.txt", "old");
  // A mode other than the common 0644 or 0600, so that a replacement which does not carry it over
  // shows.
  ASSERT_EQ(chmod(dir.file("shared/list.txt").c_str(), 0640), 0);
  fs::create_symlink("shared/list.txt", dir.file("LIST"));
  std::string err;
  {
    ReplaceFile r;
    ASSERT_TRUE(r.begin(dir.file("LIST"), &err)) << err;
    EXPECT_EQ(r.file(), dir.file("shared/list.txt"));
    // The temporary stands beside the file the link names, not beside the link. A rename works
    // only within one file system, and the two directories need not share one.
    EXPECT_EQ(r.temporary(), dir.file("shared/list.txt.kel-tmp"));
    ASSERT_TRUE(r.write("new", &err));
    ASSERT_TRUE(r.commit(&err)) << err;
  }
  // Renaming onto LIST itself would have put a plain file in the link's place and left
  // shared/list.txt old.
  EXPECT_EQ(fs::read_symlink(dir.file("LIST")), "shared/list.txt");
  EXPECT_EQ(dir.read("shared/list.txt"), "new");
  struct stat st;
  ASSERT_EQ(stat(dir.file("shared/list.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  {
    ReplaceFile r;
    ASSERT_TRUE(r.begin(dir.file("LIST"), &err)) << err;
    // No commit follows, so leaving the block destroys the object, and that must remove the
    // temporary.
    ASSERT_TRUE(r.write("discarded", &err));
  }
  EXPECT_EQ(testing::listDir(dir.file("shared")), std::vector<std::string>{"list.txt"});

  dir.write("victim", "not ours");
  // A link already holds the temporary's name. Opening through it would overwrite the victim, so
  // begin must refuse the taken name and leave alone what it points to.
  fs::create_symlink(dir.file("victim"), dir.file("shared/list.txt.kel-tmp"));
  ReplaceFile planted;
  EXPECT_FALSE(planted.begin(dir.file("LIST"), &err));
  EXPECT_EQ(planted.failure(), ReplaceFile::Failure::kTemporary);
  EXPECT_EQ(err, "File exists");
  EXPECT_EQ(dir.read("victim"), "not ours");
  EXPECT_EQ(dir.read("shared/list.txt"), "new");

  fs::create_directory(dir.file("DIR"));
  ReplaceFile directory;
  EXPECT_FALSE(directory.begin(dir.file("DIR"), &err));
  // The failure kind tells which name was at fault: here the target, above the temporary.
  EXPECT_EQ(directory.failure(), ReplaceFile::Failure::kTarget);
  EXPECT_EQ(err, "Is a directory");
}

}  // namespace
}  // namespace kel
