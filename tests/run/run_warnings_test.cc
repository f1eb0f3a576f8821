// Faults that leave something out but not the run: warnings, exit status 0.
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

// Checks that a fault in the board's files costs only the part it touches: the run still returns 0
// and the report tells what was left out. Each test copies a board into a scratch directory,
// changes its files there, and calls runHere, which works on the current directory. The scratch
// directory must therefore come first and last until the documents are read. Warnings are checked
// by position, so their order matters.
const fs::path kGolden = fs::path(KEL_TEST_DATA) / "run" / "golden";

// Passes no keyboard, so the board must bring its own kel_lst.cfg. The screen and the fakes end
// with the call; the report and the files on disk remain for the checks.
int runHere(RunReport* report) {
  FixedClock clock({1992, 12, 21}, {21, 5});
  screen::Screen screen;
  StatusScreen status(screen, nullptr);
  RecordingInterpreter commands;
  RunEnvironment env{clock, commands, status, nullptr};
  const RunOptions options;
  return runKelList(options, env, report);
}

TEST(RunWarnings, AMissingAdIsLeftOut) {
  ScratchDir dir("noad");
  fs::copy(kGolden / "ad_absent" / "board", dir.path(), fs::copy_options::recursive);
  // Names an ad file that the test never creates; the documents must still equal those of the
  // unchanged board.
  writeFile("kel_lst.cfg", readFile("kel_lst.cfg") + "NOAD.TXT\r\n");
  RunReport report;
  ASSERT_EQ(runHere(&report), 0) << report.error;
  EXPECT_EQ(report.warnings.texts(),
            std::vector<std::string>{"BBS ad left out: \"NOAD.TXT\": No such file or directory"});
  fs::path expected = kGolden / "ad_absent" / "expected";
  EXPECT_TRUE(readFile("MLIST.TXT") == readFile(expected / "MLIST.TXT"));
  EXPECT_TRUE(readFile("BULLET1.TXT") == readFile(expected / "BULLET1.TXT"));
}

TEST(RunWarnings, ManyBadCategoryLinesAreSummedUp) {
  ScratchDir dir("badlines");
  fs::copy(fs::path(KEL_SOURCE_DIR) / "examples" / "demo", dir.path(),
           fs::copy_options::recursive);
  std::string bad;
  for (int i = 0; i < 25; ++i) bad += "no commas here\r\n";
  writeFile("CATS.DAT", bad + readFile("CATS.DAT"));
  RunReport report;
  ASSERT_EQ(runHere(&report), 0) << report.error;
  // Then the demo's description cut at a comma, 25 lines further down.
  ASSERT_EQ(report.warnings.size(), 22u);
  EXPECT_EQ(report.warnings[21].text,
            "1 Category File description cut at a comma: it is line 28 of \"CATS.DAT\", listed as "
            "\"arcade and adventure\"");
  EXPECT_EQ(report.warnings[19].text,
            "Category File line skipped: \"CATS.DAT\": line 20 has no fields where they belong");
  EXPECT_EQ(
      report.warnings[20].text,
      "Category File lines skipped: \"CATS.DAT\": 5 more lines have no fields where they belong");
}

TEST(RunWarnings, AMissingContinuationFileEndsTheChainOnceForTheWholeRun) {
  ScratchDir dir("nochain");
  fs::copy(fs::path(KEL_SOURCE_DIR) / "examples" / "demo", dir.path(),
           fs::copy_options::recursive);
  fs::remove("KEL2.DAT");
  RunReport report;
  ASSERT_EQ(runHere(&report), 0) << report.error;
  ASSERT_EQ(report.warnings.size(), 2u);
  EXPECT_NE(report.warnings[0].text.find("KEL2.DAT"), std::string::npos) << report.warnings[0].text;
  EXPECT_EQ(report.warnings[1].text, kDemoCommaCut);
  EXPECT_TRUE(fs::exists("MLIST.TXT"));
  EXPECT_TRUE(fs::exists("BULLET1.TXT"));
}

TEST(RunWarnings, AContinuationFileThatIsAWorkFileIsNotRead) {
  ScratchDir dir("chainwork");
  fs::copy(fs::path(KEL_SOURCE_DIR) / "examples" / "demo", dir.path(),
           fs::copy_options::recursive);
  std::string kel = readFile("KEL.DAT");
  // Both strings have 10 characters: the space after the shorter name keeps the record's later
  // columns in place. The sorters write new_fil.
  kel.replace(kel.find("(KEL2.DAT)"), 10, "(new_fil) ");
  writeFile("KEL.DAT", kel);
  RunReport report;
  ASSERT_EQ(runHere(&report), 0) << report.error;
  ASSERT_EQ(report.warnings.size(), 2u);
  EXPECT_NE(report.warnings[0].text.find("new_fil"), std::string::npos) << report.warnings[0].text;
  EXPECT_EQ(report.warnings[1].text, kDemoCommaCut);
  // Only the KEL file's own records are listed.
  std::string bulletin = readFile("BULLET1.TXT");
  EXPECT_NE(bulletin.find("Total Files/Bytes in this BBS                268"), std::string::npos)
      << bulletin;
}

}  // namespace
}  // namespace kel::testing
