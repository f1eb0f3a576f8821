// Sorters side by side (-j) through the real program: the documents are
// those of one category at a time, byte for byte, on every golden board and
// on one of many categories; no work directory stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "faults/faults_support.h"
#include "support/fixed_clock.h"
#include "terminal/pty_support.h"

namespace kel::faults {
namespace {

// The documents without their update stamps, which follow the clock.
std::string withoutStamp(std::string text) {
  for (size_t at; (at = text.find("Last Updated")) != std::string::npos;) {
    text.erase(at, text.find('\r', at) - at);
  }
  return text;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

// What a run made of the board copied from `from`: its documents and what
// it said.
std::map<std::string, std::string> documentsMade(const Board& board, const Outcome& o,
                                                 const fs::path& from) {
  std::map<std::string, std::string> docs;
  for (const auto& [name, bytes] : board.snapshot()) {
    if (fs::exists(from / name) || name.ends_with(".ZIP")) continue;
    docs[name] = withoutStamp(bytes);
  }
  docs["(stderr)"] = o.err;
  return docs;
}

// The board's documents after a run with `jobs`.
std::map<std::string, std::string> documentsOf(const fs::path& from, const char* jobs) {
  Board board;
  for (const auto& e : fs::directory_iterator(board.dir())) fs::remove_all(e.path());
  fs::copy(from, board.dir(), fs::copy_options::recursive);
  Launch how;
  how.args = {"-j", jobs};
  Outcome o = board.run(how);
  EXPECT_TRUE(o.exited(0)) << o.describe();
  EXPECT_TRUE(leftovers(board.snapshot()).empty());
  return documentsMade(board, o, from);
}

// A board of `areas` categories of filesIn(area) files each, the listing
// text in 77 columns and the code in the last three; the first file of
// area `negative` has a negative size.
void writeAreas(const fs::path& dir, int areas, const std::function<int(int area)>& filesIn,
                int negative = -1) {
  std::string cats, kel;
  for (int c = 0; c < areas; ++c) {
    char code[4];
    std::snprintf(code, sizeof code, "C%02d", c);
    cats += "\"AREA" + std::to_string(c) + "\",\"" + code + "\",\"Area number " + std::to_string(c) + "\"\r\n";
    for (int f = filesIn(c); f > 0; --f) {
      char text[96], line[96];
      std::snprintf(text, sizeof text, "F%05d%02d.ZIP %8d  01-15-94  File %d of area %d", f, c,
                    c == negative && f == 1 ? -500 : f * 37 + c, f, c);
      std::snprintf(line, sizeof line, "%-77.77s%s\r\n", text, code);
      kel += line;
    }
  }
  writeFile(dir / "CATS.DAT", cats);
  writeFile(dir / "KEL.DAT", kel);
  writeFile(dir / "kel_lst.cfg",
            "Many Areas BBS\r\nCATS.DAT\r\nKEL.DAT\r\nMLIST.TXT\r\nMLIST\r\nz\r\nn\r\nBLT1.TXT\r\nAD.TXT\r\n");
}

// 40 categories, two of them over 700 files, one with a negative size.
void writeManyAreas(const fs::path& dir) {
  writeAreas(dir, 40, [](int c) { return c == 3 || c == 17 ? 900 : 1 + c % 7; }, 9);
}

// 30 categories, the third of 800 files (its sorter the large one), the
// others of a few.
void writeOneLargeArea(const fs::path& dir) {
  writeAreas(dir, 30, [](int c) { return c == 2 ? 800 : 1 + c % 5; });
}

TEST(Jobs, SideBySideWritesWhatOneAtATimeWrites) {
  std::vector<fs::path> boards;
  for (const auto& e : fs::directory_iterator(fs::path(KEL_TEST_DATA) / "run" / "golden")) {
    if (fs::exists(e.path() / "board" / "kel_lst.cfg")) boards.push_back(e.path() / "board");
  }
  testing::TempDir scratch("many");
  const fs::path many = scratch.path();
  writeManyAreas(many);
  boards.push_back(many);
  ASSERT_GE(boards.size(), 10u);
  for (const fs::path& b : boards) {
    SCOPED_TRACE(b.string());
    const auto one = documentsOf(b, "1");
    EXPECT_EQ(documentsOf(b, "3"), one);
    EXPECT_EQ(documentsOf(b, "64"), one);
  }
}

// A large category whose sort takes long holds up none of the smaller ones
// after it: while it sorts, work directories are made a batch at a time
// (up to eight for each sorter at work) and theirs are sorted; never more
// sorters at work at a time than -j says; the documents are those of one
// category at a time, and no work directory stays. A name taken by another
// (a directory planted at the fifth) ends the batches there, the planted
// one untouched.
TEST(Jobs, ASlowSortHoldsUpNoneOfTheCategoriesAfterIt) {
  testing::TempDir scratch("large");
  writeOneLargeArea(scratch.path());
  const auto one = documentsOf(scratch.path(), "1");
  for (const bool planted : {false, true}) {
    SCOPED_TRACE(planted ? "kel_lst.work.5 planted" : "nothing planted");
    Board board;
    for (const auto& e : fs::directory_iterator(board.dir())) fs::remove_all(e.path());
    fs::copy(scratch.path(), board.dir(), fs::copy_options::recursive);
    const fs::path theirs = board.dir() / "kel_lst.work.5";
    if (planted) {
      fs::create_directory(theirs);
      writeFile(theirs / "keep", "mine");
    }
    const fs::path log = board.dir().parent_path() / "sorters";
    fs::remove_all(log);
    fs::create_directories(log / "at-work");
    // Each sorter notes where it works and how many work at that moment:
    // its mark stands only while it runs.
    const std::string track = "touch " + (log / "at-work").string() + "/$$; ls " +
                              (log / "at-work").string() + " | wc -l >> " + (log / "counts").string() +
                              "; pwd >> " + (log / "dirs").string() + "; ";
    const std::string done = "; rc=$?; rm -f " + (log / "at-work").string() + "/$$; exit $rc";
    const fs::path helpers(KEL_HELPER_DIR);
    board.replaceHelper("qsort.exe",
                        track + "sleep 1; " + (helpers / "qsort.exe").string() + " \"$@\"" + done);
    board.replaceHelper("sort.exe", track + (helpers / "sort.exe").string() + done);
    Launch how;
    how.args = {"-j", "2"};
    Outcome o = board.run(how);
    ASSERT_TRUE(o.exited(0)) << o.describe();
    if (planted) {
      EXPECT_EQ(readFile(theirs / "keep"), "mine");
      fs::remove_all(theirs);
    }
    EXPECT_EQ(documentsMade(board, o, scratch.path()), one);
    EXPECT_TRUE(leftovers(board.snapshot()).empty());
    int most = 0;
    for (const std::string& n : linesOf(readFile(log / "counts"))) most = std::max(most, std::stoi(n));
    EXPECT_GE(most, 1);
    EXPECT_LE(most, 2);
    int highest = 0;
    for (const std::string& d : linesOf(readFile(log / "dirs"))) {
      const size_t at = d.rfind("kel_lst.work.");
      ASSERT_NE(at, std::string::npos) << d;
      highest = std::max(highest, std::stoi(d.substr(at + 13)));
    }
    EXPECT_GT(highest, 2);
    EXPECT_LE(highest, planted ? 4 : 16);
  }
}

// On a terminal, a large category's sorter that says a word on standard
// output: side by side it works beside the others, off the screen, and its
// word is told after the run; one category at a time it has the screen
// from row 19, and rows 19 to 23 are blank again once it is done.
TEST(Jobs, OnATerminalALargeSorterSideBySideIsKeptOffTheScreen) {
  const fs::path golden = fs::path(KEL_TEST_DATA) / "run" / "golden" / "sort_700_701";
  const std::string word = "QSORT-WAS-HERE";
  const std::string told =
      "kel_lst: warning: sorter \"qsort.exe hold_fil new_fil\" succeeded and said: " + word;
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    const bool alone = std::string(jobs) == "1";
    Board board;
    for (const auto& e : fs::directory_iterator(board.dir())) fs::remove_all(e.path());
    fs::copy(golden / "board", board.dir(), fs::copy_options::recursive);
    board.setSetting(6, "z");  // the archiver, held so that the screen can be read
    const fs::path helpers(KEL_HELPER_DIR);
    board.replaceHelper("qsort.exe", "echo " + word + "; exec " + (helpers / "qsort.exe").string() +
                                         " \"$@\"");
    const fs::path go = board.dir().parent_path() / "go";
    board.replaceHelper("pkzip", "touch " + go.string() + ".held; " + waitForGoAhead(go) +
                                     "; exec " + (helpers / "pkzip").string() + " \"$@\"");
    std::vector<std::string> argv = board.commandLine(false);
    argv.insert(argv.end(), {"-j", jobs});
    test::PtyTerminal term;
    ASSERT_TRUE(term.start(argv, testing::fixedClockEnv(), board.dir().string()));
    bool onRow19 = false;
    ASSERT_TRUE(term.waitForMoment([&] {
      onRow19 = onRow19 || term.text(19, 0, static_cast<int>(word.size())) == word;
      return term.cursorRow() == 18 && term.cursorCol() == 0 && fs::exists(go.string() + ".held");
    }));
    EXPECT_EQ(onRow19, alone);
    EXPECT_EQ(term.raw().find(word) != std::string::npos, alone);
    for (int r = 19; r <= 23; ++r) EXPECT_EQ(term.text(r, 0, 80), std::string(80, ' ')) << r;
    writeFile(go, "");
    EXPECT_EQ(term.waitExit(), 0);
    const size_t restored = term.raw().rfind("\x1b[?1049l");
    ASSERT_NE(restored, std::string::npos);
    EXPECT_EQ(term.raw().find(told, restored) != std::string::npos, !alone) << term.raw().substr(restored);
    for (const char* doc : {"MLIST.TXT", "BULLET1.TXT"}) {
      EXPECT_TRUE(board.read(doc) == readFile(golden / "expected" / doc)) << doc;
    }
    EXPECT_TRUE(leftovers(board.snapshot()).empty());
  }
}

}  // namespace
}  // namespace kel::faults
