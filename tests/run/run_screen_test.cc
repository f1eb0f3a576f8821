// The run's screen steps around the external programs, and the set-up
// questions when kel_lst.cfg is missing.
#include <gtest/gtest.h>


#include "console/status_screen.h"
#include "platform/clock.h"
#include "run/run.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "screen/keyboard.h"
#include "screen/screen.h"

namespace kel::testing {
namespace {

// Checks what the run has on the screen when something else takes over: an external program, or
// the questions that replace a missing configuration. Each test copies a golden board into a
// scratch directory, which becomes the current one, and drives runKelList with a fixed clock. The
// onRun hook is the probe, as it is called before a command is carried out. The set-up tests add a
// scripted keyboard, once with enough answers to finish and once with too few.
const fs::path kGolden = fs::path(KEL_TEST_DATA) / "run" / "golden";

// One command with the cursor as it stood just before the command ran. The defaulted comparison
// lets whole vectors be compared, so the order and number of commands count too.
struct CursorAt {
  std::string command;
  int row, col;
  bool hidden;
  friend bool operator==(const CursorAt&, const CursorAt&) = default;
};

// Used by the test library when a comparison fails, so that the message shows readable positions.
std::ostream& operator<<(std::ostream& os, const CursorAt& c) {
  return os << c.command << " at (" << c.row << "," << c.col << ")" << (c.hidden ? " hidden" : "");
}

TEST(RunScreen, ExternalProgramsStartWhereTheirOutputBelongs) {
  ScratchDir dir("cursor");
  fs::copy(kGolden / "sort_700_701" / "board", dir.path(), fs::copy_options::recursive);
  // With an archiver selected, so that it runs too.
  std::string cfg = readFile("kel_lst.cfg");
  // Swaps the setting line x for z, matching the line ends as well so that no x inside a longer
  // line is hit. Without such a line, find gives npos and replace throws.
  cfg.replace(cfg.find("\r\nx\r\n"), 5, "\r\nz\r\n");
  writeFile("kel_lst.cfg", cfg);

  FixedClock clock({1992, 12, 21}, {21, 5});
  screen::Screen screen;
  StatusScreen status(screen, nullptr);
  RecordingInterpreter commands;
  std::vector<CursorAt> seen;
  std::vector<std::string> row13;
  commands.onRun = [&](const std::string& command) {
    const screen::Cursor& c = screen.cursor();
    seen.push_back({command, c.row, c.col, c.hidden()});
    std::string text;
    for (int col = 0; col < screen::kCols; ++col) text += static_cast<char>(screen.cell(13, col).ch);
    // Trailing blanks are cut. On a blank row the search gives npos, and npos + 1 wraps to 0, so
    // the text is empty, as expected for the archiver.
    row13.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
  };
  RunEnvironment env{clock, commands, status, nullptr};
  const RunOptions options;
  RunReport report;
  ASSERT_EQ(runKelList(options, env, &report), 0) << report.error;

  // The small sorter starts two columns right of the sorting line; the
  // large one on row 19; the archiver on row 18 with the cursor shown.
  const std::string small = "     Sorting - Seven hundred files";
  const std::string large = "     Sorting - Seven hundred and one files";
  // The small sorter's line has 34 characters, in columns 0 to 33, so the cursor belongs in column
  // 35 with one blank between.
  EXPECT_EQ(seen, (std::vector<CursorAt>{
                      {"sort.exe <hold_fil >new_fil", 13, static_cast<int>(small.size()) + 1, true},
                      {"qsort.exe hold_fil new_fil", 19, 0, true},
                      {"pkzip MLIST  MLIST.TXT ", 18, 0, false}}));
  EXPECT_EQ(row13, (std::vector<std::string>{small, large, ""}));
}

// Types the answers, each ended with Enter.
void answerAll(ScriptedKeyboard& keyboard, const std::vector<std::string>& answers) {
  for (const std::string& a : answers) keyboard.answer(a);
}

TEST(RunScreen, AMissingConfigurationIsAskedForAndTheSameRunGoesOn) {
  ScratchDir dir("setup");
  fs::copy(kGolden / "ad_empty_setting" / "board", dir.path(), fs::copy_options::recursive);
  std::string cfg = readFile("kel_lst.cfg");
  // The copy kept in cfg is what the answers below must reproduce byte for byte.
  fs::remove("kel_lst.cfg");

  FixedClock clock({1992, 12, 21}, {21, 5});
  screen::Screen screen;
  StatusScreen status(screen, nullptr);
  RecordingInterpreter commands;
  // The title screen is back before the first command runs.
  std::string title;
  commands.onRun = [&](const std::string&) {
    // Keeps the first command's screen: 23 characters are stored even from a blank row, so later
    // calls return here.
    if (!title.empty()) return;
    for (int col = 29; col < 52; ++col) title += static_cast<char>(screen.cell(1, col).ch);
  };
  ScriptedKeyboard keyboard(screen);
  answerAll(keyboard, {"Test BBS", "CATS.DAT", "KEL.DAT", "MLIST.TXT", "MLIST", "x", "n",
                       "BULLET1.TXT", ""});
  RunEnvironment env{clock, commands, status, &keyboard};
  const RunOptions options;
  RunReport report;
  ASSERT_EQ(runKelList(options, env, &report), 0) << report.error;

  EXPECT_EQ(readFile("kel_lst.cfg"), cfg);
  EXPECT_EQ(title, "KEL Master List Utility");
  fs::path expected = kGolden / "ad_empty_setting" / "expected";
  EXPECT_TRUE(readFile("MLIST.TXT") == readFile(expected / "MLIST.TXT"));
  EXPECT_TRUE(readFile("BULLET1.TXT") == readFile(expected / "BULLET1.TXT"));
}

TEST(RunScreen, ASetUpCutShortEndsTheRunWithoutWritingAnything) {
  ScratchDir dir("setup_cut");
  fs::copy(kGolden / "ad_empty_setting" / "board", dir.path(), fs::copy_options::recursive);
  fs::remove("kel_lst.cfg");
  // Taken after the removal, so that a kel_lst.cfg written from the two answers would show up as
  // an extra name.
  std::vector<std::string> before = listDir(".");

  FixedClock clock({1992, 12, 21}, {21, 5});
  screen::Screen screen;
  StatusScreen status(screen, nullptr);
  RecordingInterpreter commands;
  ScriptedKeyboard keyboard(screen);
  answerAll(keyboard, {"Test BBS", "CATS.DAT"});  // then the terminal closes
  RunEnvironment env{clock, commands, status, &keyboard};
  const RunOptions options;
  RunReport report;
  EXPECT_EQ(runKelList(options, env, &report), 1);
  EXPECT_EQ(report.error.rfind("set-up not completed: \"kel_lst.cfg\": ", 0), 0u) << report.error;
  EXPECT_EQ(listDir("."), before);
  // The screen ends blank in the status screen's colours, not the dialog's.
  for (int r = 0; r < screen::kRows; ++r)
    for (int c = 0; c < screen::kCols; ++c) {
      ASSERT_EQ(screen.cell(r, c).ch, ' ') << r << "," << c;
      ASSERT_EQ(screen.cell(r, c).attr, 0x1F) << r << "," << c;
    }
}

}  // namespace
}  // namespace kel::testing
