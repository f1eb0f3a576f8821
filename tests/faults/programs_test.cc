// External programs that fail, crash or are missing. A sorter's fault ends
// the run before anything is put in place; an archiver's comes after the
// documents are in place, so it keeps the new list, whatever the delete
// answer says, and makes no archive.
#include <gtest/gtest.h>

#include "faults/faults_support.h"

namespace kel::faults {
namespace {

// The last line of standard error: the program's own message, after
// whatever the failing program printed itself.
std::string lastLine(const std::string& err) {
  if (err.empty()) return {};
  size_t from = err.rfind('\n', err.size() - 2);
  return err.substr(from == std::string::npos ? 0 : from + 1);
}

struct ProgramCase {
  const char* helper;
  const char* script;  // empty: the helper is missing
  const char* message;
};

const char kSortCommand[] = "\"sort.exe <hold_fil >new_fil\"";
const char kZipCommand[] = "\"pkzip MLIST  MLIST.TXT \"";

TEST(Programs, AFailingOrMissingSorterEndsTheRun) {
  for (const ProgramCase& c : {
           ProgramCase{"sort.exe", "exit 3", ""},
           ProgramCase{"sort.exe", "kill -SEGV $$", ""},
           ProgramCase{"sort.exe", "", ""},
       }) {
    SCOPED_TRACE(c.script);
    Board board;
    const Snapshot before = board.snapshot();
    if (*c.script) board.replaceHelper(c.helper, c.script);
    else board.removeHelper(c.helper);
    Outcome o = board.run();
    EXPECT_TRUE(o.exited(1)) << o.describe();
    EXPECT_EQ(lastLine(o.err).rfind("kel_lst: ", 0), 0u) << o.err;
    EXPECT_NE(lastLine(o.err).find(kSortCommand), std::string::npos) << o.err;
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
    EXPECT_EQ(o.err, std::string("kel_lst: sort failed: new_fil: ") + kSortCommand + " wrote " +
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
    EXPECT_NE(lastLine(o.err).find("\"qsort.exe hold_fil new_fil\""), std::string::npos) << o.err;
    EXPECT_EQ(board.snapshot(), before);
  }
}

TEST(Programs, AFailingCrashingOrMissingArchiverKeepsTheList) {
  for (const ProgramCase& c : {
           ProgramCase{"pkzip", "exit 2", "exited with status 2"},
           // Our helpers start without a shell in between, so the crash
           // itself is seen.
           ProgramCase{"pkzip", "kill -SEGV $$", "killed by signal 11"},
           ProgramCase{"pkzip", "", "exited with status 127"},
       }) {
    for (const char* deleteAnswer : {"n", "y"}) {
      SCOPED_TRACE(std::string(c.script) + " / delete " + deleteAnswer);
      Board board;
      board.setSetting(7, deleteAnswer);
      const std::string lastNight = board.read("MLIST.TXT");
      if (*c.script) board.replaceHelper(c.helper, c.script);
      else board.removeHelper(c.helper);
      Outcome o = board.run();
      EXPECT_TRUE(o.exited(1)) << o.describe();
      EXPECT_EQ(lastLine(o.err), std::string("kel_lst: archiver failed: \"MLIST.TXT\": ") + kZipCommand +
                                     " " + c.message + "\n");
      // Tonight's list, complete, stays for the operator.
      const std::string list = board.read("MLIST.TXT");
      EXPECT_NE(list, lastNight);
      EXPECT_NE(list.find("Total Files in BBS"), std::string::npos);
      EXPECT_FALSE(fs::exists(board / "MLIST.ZIP"));
      EXPECT_TRUE(leftovers(board.snapshot()).empty());
    }
  }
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
