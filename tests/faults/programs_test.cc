// External programs that fail, crash or are missing. A sorter's fault ends
// the run before anything is put in place; an archiver's comes after the
// documents are in place, so it keeps the new list, whatever the delete
// answer says, and makes no archive.
#include <gtest/gtest.h>

#include "faults/faults_support.h"

namespace kel::faults {
namespace {

struct ProgramCase {
  const char* script;  // empty: the helper is missing
  const char* reason;  // what follows "sort failed: " or "archiver failed: "
};

const char kSortCommand[] = "\"sort.exe <hold_fil >new_fil\"";
const char kZipCommand[] = "\"pkzip MLIST  MLIST.TXT \"";

// The program's own words on its standard error make the reason; without
// them the command says what failed. Either way it is the run's one line,
// with no control byte of the program's raw.
const ProgramCase kFailures[] = {
    {"exit 3", "%c exited with status 3"},
    // Our helpers start without a shell in between, so the crash itself is seen.
    {"kill -SEGV $$", "%c killed by signal 11"},
    {"echo '%p: MLIST.TXT: Not a zip archive' >&2; exit 1",
     "%p: MLIST.TXT: Not a zip archive (exit status 1)"},
    {"printf '  first\\n\\n%p: bad \\033]0;X\\007 name\\r\\n' >&2; kill -SEGV $$",
     "first; %p: bad \\x1B]0;X\\x07 name (killed by signal 11)"},
    // The shell that stands in says so in its own words.
    {"", "/bin/sh: 1: %p: not found (exit status 127)"},
};

std::string expand(std::string text, const std::string& program, const std::string& command) {
  for (size_t at; (at = text.find("%p")) != std::string::npos;) text.replace(at, 2, program);
  for (size_t at; (at = text.find("%c")) != std::string::npos;) text.replace(at, 2, command);
  return text;
}

TEST(Programs, AFailingOrMissingSorterEndsTheRun) {
  for (const ProgramCase& c : kFailures) {
    SCOPED_TRACE(c.script);
    Board board;
    const Snapshot before = board.snapshot();
    if (*c.script) board.replaceHelper("sort.exe", expand(c.script, "sort.exe", ""));
    else board.removeHelper("sort.exe");
    Outcome o = board.run();
    EXPECT_TRUE(o.exited(1)) << o.describe();
    EXPECT_EQ(o.err, "kel_lst: sort failed: " + expand(c.reason, "sort.exe", kSortCommand) + "\n");
    EXPECT_EQ(board.snapshot(), before);
  }
}

// A sorter that exits 0 but loses lines, or adds some: the box's counts
// would not match the files under it. (The first category holds 3 files.)
TEST(Programs, ASorterThatLosesOrAddsLinesEndsTheRun) {
  struct Case {
    const char* script;
    const char* wrote;
  };
  for (const Case& c : {
           Case{"cat >/dev/null", "0 lines"},
           Case{"head -n 2", "2 lines"},
           Case{"cat; echo one more", "4 lines"},
       }) {
    SCOPED_TRACE(c.script);
    Board board;
    const Snapshot before = board.snapshot();
    board.replaceHelper("sort.exe", c.script);
    Outcome o = board.run();
    EXPECT_TRUE(o.exited(1)) << o.describe();
    EXPECT_EQ(o.err, std::string("kel_lst: sort failed: \"new_fil\": ") + kSortCommand + " wrote " +
                         c.wrote + " for 3 files\n");
    EXPECT_EQ(board.snapshot(), before);
  }
}

// A category of more than 700 files goes to the other sorter.
TEST(Programs, AFailingLargeCategorySorterEndsTheRun) {
  for (const char* script : {"exit 1", ""}) {
    SCOPED_TRACE(script);
    Board board;
    std::string kel;
    for (int i = 0; i < 701; ++i) {
      std::string line = "F" + std::to_string(i) + ".ZIP";
      line.resize(13, ' ');
      line += "       1  01-15-94  a file";
      line.resize(77, ' ');
      kel += line + "UTL\r\n";
    }
    board.write("KEL.DAT", kel);
    const Snapshot before = board.snapshot();
    if (*script) board.replaceHelper("qsort.exe", script);
    else board.removeHelper("qsort.exe");
    Outcome o = board.run();
    EXPECT_TRUE(o.exited(1)) << o.describe();
    EXPECT_EQ(o.err, *script ? "kel_lst: sort failed: \"qsort.exe hold_fil new_fil\" exited with status 1\n"
                             : "kel_lst: sort failed: /bin/sh: 1: qsort.exe: not found (exit status 127)\n");
    EXPECT_EQ(board.snapshot(), before);
  }
}

TEST(Programs, AFailingCrashingOrMissingArchiverKeepsTheList) {
  for (const ProgramCase& c : kFailures) {
    for (const char* deleteAnswer : {"n", "y"}) {
      SCOPED_TRACE(std::string(c.script) + " / delete " + deleteAnswer);
      Board board;
      board.setSetting(7, deleteAnswer);
      const std::string lastNight = board.read("MLIST.TXT");
      if (*c.script) board.replaceHelper("pkzip", expand(c.script, "pkzip", ""));
      else board.removeHelper("pkzip");
      Outcome o = board.run();
      EXPECT_TRUE(o.exited(1)) << o.describe();
      EXPECT_EQ(o.err, "kel_lst: archiver failed: " + expand(c.reason, "pkzip", kZipCommand) + "\n");
      // Tonight's list, complete, stays for the operator.
      const std::string list = board.read("MLIST.TXT");
      EXPECT_NE(list, lastNight);
      EXPECT_NE(list.find("Total Files in BBS"), std::string::npos);
      EXPECT_FALSE(fs::exists(board / "MLIST.ZIP"));
      EXPECT_TRUE(leftovers(board.snapshot()).empty());
    }
  }
}

// Helpers that succeed but write on standard error: the run completes and
// says what they said, a sorter's text once however many categories.
TEST(Programs, WhatASucceedingHelperSaidIsAWarning) {
  Board board;
  board.replaceHelper("sort.exe", "echo 'sort.exe: note' >&2; exec " +
                                      (fs::path(KEL_HELPER_DIR) / "sort.exe").string());
  board.replaceHelper("pkzip", "echo 'pkzip: \\033[2J note' >&2; exec " +
                                   (fs::path(KEL_HELPER_DIR) / "pkzip").string() + " \"$@\"");
  Outcome o = board.run();
  EXPECT_TRUE(o.exited(0)) << o.describe();
  EXPECT_EQ(o.err,
            "kel_lst: warning: sorter \"sort.exe <hold_fil >new_fil\" succeeded and said: "
            "sort.exe: note\n"
            "kel_lst: warning: archiver \"pkzip MLIST  MLIST.TXT \" succeeded and said: pkzip: "
            "\\x1B[2J note\n");
  EXPECT_TRUE(fs::exists(board / "MLIST.ZIP"));
}

// A sorter that says something new in each of eight categories: the first
// five texts are told, then one line that there was more.
TEST(Programs, ASorterThatSaysMoreThanFiveThings) {
  Board board;
  std::string cats = board.read("CATS.DAT");
  for (int i = 0; i < 6; ++i) cats += "\"UTIL" + std::to_string(i) + "\",\"UTL\",\"Utilities\"\r\n";
  board.write("CATS.DAT", cats);
  const std::string count = (board.dir().parent_path() / "count").string();
  board.replaceHelper("sort.exe", "n=$(cat " + count + " 2>/dev/null || echo 0); n=$((n+1)); echo $n >" +
                                      count + "; echo \"note $n\" >&2; exec " +
                                      (fs::path(KEL_HELPER_DIR) / "sort.exe").string());
  Outcome o = board.run();
  EXPECT_TRUE(o.exited(0)) << o.describe();
  std::string expected;
  for (int i = 1; i <= 5; ++i) {
    expected += "kel_lst: warning: sorter \"sort.exe <hold_fil >new_fil\" succeeded and said: note " +
                std::to_string(i) + "\n";
  }
  expected += "kel_lst: warning: sorters said more in later categories, not shown\n";
  EXPECT_EQ(o.err, expected);
}

// Settings of 78 characters, the most a line holds: the archiver's command
// is far longer than the original's 163 characters, and runs whole.
TEST(Programs, AnArchiverCommandOfLongNames) {
  Board board;
  const std::string dir = "a-directory-with-a-long-name/another-directory-with-a-long-name/";
  fs::create_directories(board / dir);
  const std::string list = dir + std::string(78 - dir.size() - 4, 'L') + ".TXT";
  const std::string archive = dir + std::string(78 - dir.size(), 'Z');
  ASSERT_EQ(list.size(), 78u);
  board.setSetting(4, list);
  board.setSetting(5, archive);
  Outcome o = board.run();
  EXPECT_TRUE(o.exited(0)) << o.describe();
  EXPECT_TRUE(fs::exists(board / (archive + ".ZIP")));
  EXPECT_TRUE(leftovers(board.snapshot()).empty());
}

}  // namespace
}  // namespace kel::faults
