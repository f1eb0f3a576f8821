// The new-files list written beside the master list: against a golden file
// at a day that splits categories, and at a day before every file.
#include <gtest/gtest.h>

#include "console/status_screen.h"
#include "platform/clock.h"
#include "run/run.h"
#include "support/demo_board.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "screen/screen.h"

namespace kel::testing {
namespace {

const fs::path kGolden = fs::path(KEL_TEST_DATA) / "run" / "golden";

struct NewFilesRun {
  ExitStatus status;
  RunReport report;
};

NewFilesRun runWithNewList(const fs::path& board, const LocalDate& since) {
  fs::copy(board, ".", fs::copy_options::recursive);
  FixedClock clock({1992, 12, 21}, {21, 5});
  RecordingInterpreter commands;
  screen::Screen screen;
  StatusScreen status(screen, nullptr);
  RunEnvironment env{clock, commands, status, nullptr};
  RunOptions options;
  options.newList = "NEW.TXT";
  options.newSince = since;
  NewFilesRun r;
  r.status = runKelList(options, env, &r.report);
  return r;
}

// The lines of a document that are file lines: not a box, not empty.
std::vector<std::string> fileLines(const std::string& doc) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < doc.size();) {
    size_t end = doc.find("\r\n", start);
    std::string line = doc.substr(start, end - start);
    start = end + 2;
    const unsigned char first = line.empty() ? 0 : static_cast<unsigned char>(line[0]);
    if (first != 0 && first != 0xC9 && first != 0xBA && first != 0xCC && first != 0xC8) {
      lines.push_back(line);
    }
  }
  return lines;
}

// Given a board whose files straddle Jan 1, 1994 (and the years 1999 to
// 2000, 1979 read as 2079), the list holds the files of that day and later
// only, leaves out the category without one, and counts the lines without a
// readable date in one warning; the master list and the bulletin are those
// of a plain run.
TEST(NewFilesList, SplitsCategoriesAtTheDay) {
  ScratchDir dir("newfiles");
  NewFilesRun r = runWithNewList(kGolden / "new_files" / "board", {1994, 1, 1});
  ASSERT_EQ(r.status, kExitCompleted) << r.report.error;
  EXPECT_EQ(r.report.warnings.texts(),
            std::vector<std::string>{"new-files list: 2 file lines without a readable date "
                                     "(MM-DD-YY at columns 23-30) left out"});
  for (const char* doc : {"NEW.TXT", "MLIST.TXT", "BULLET1.TXT"}) {
    EXPECT_TRUE(readFile(doc) == readFile(kGolden / "new_files" / "expected" / doc)) << doc;
  }
  EXPECT_EQ(listDir("."), (std::vector<std::string>{"AD.TXT", "BULLET1.TXT", "CATS.DAT", "KEL.DAT",
                                                    "MLIST.TXT", "NEW.TXT", "kel_lst.cfg"}));
}

// Given a day before every file of the demo board, every file line of the
// master list is in the new-files list, in the same order, with the same
// totals.
TEST(NewFilesList, ADayBeforeEveryFileKeepsEveryFileLine) {
  ScratchDir dir("newfiles_all");
  NewFilesRun r = runWithNewList(fs::path(KEL_SOURCE_DIR) / "examples" / "demo", {1980, 1, 1});
  ASSERT_EQ(r.status, kExitCompleted) << r.report.error;
  EXPECT_EQ(r.report.warnings.texts(), std::vector<std::string>{kDemoCommaCut});
  const std::string list = readFile("MLIST.TXT");
  const std::string news = readFile("NEW.TXT");
  EXPECT_TRUE(list == readFile(kGolden / "demo" / "expected" / "MLIST.TXT"));
  EXPECT_GT(fileLines(list).size(), 400u);
  EXPECT_EQ(fileLines(news), fileLines(list));
  // The same counts close both, in a box that names the new files.
  std::string box = news.substr(news.rfind("\r\n\r\n"));
  const std::string named = "Total New Files in BBS", board = "Total Files in BBS    ";
  ASSERT_NE(box.find(named), std::string::npos);
  box.replace(box.find(named), named.size(), board);
  EXPECT_EQ(box, list.substr(list.rfind("\r\n\r\n")));
}

}  // namespace
}  // namespace kel::testing
