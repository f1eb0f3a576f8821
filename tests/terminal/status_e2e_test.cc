// The built program's status screen on a real terminal: the demo board run
// under a pseudo-terminal, held by a Category File that is a named pipe
// until the test writes it, then let go to its end.
#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/end_to_end.h"
#include "support/fixed_clock.h"
#include "support/temp_dir.h"
#include "terminal/pty_support.h"

namespace kel::test {
namespace {

namespace fs = std::filesystem;

const std::string kProgram = testing::kProgram.string();
const fs::path kDemo = fs::path(KEL_SOURCE_DIR) / "examples" / "demo";
const fs::path kDemoDocuments = fs::path(KEL_TEST_DATA) / "run" / "golden" / "demo" / "expected";
constexpr char kCredit[] = "Linux edition - free for every sysop to use and share";

// xterm palette indexes.
constexpr int kBlue = 4, kCyan = 6, kYellow = 11, kWhite = 15;

using testing::readFile;

using testing::writeFile;

class Board {
 public:
  Board() {
    for (const char* name : {"AD.TXT", "CATS.DAT", "KEL.DAT", "KEL2.DAT", "kel_lst.cfg"})
      fs::copy_file(kDemo / name, path() / name);
  }
  fs::path path() const { return dir_.path(); }

 private:
  testing::TempDir dir_{"status-e2e"};
};

void expectCells(const PtyTerminal& t, int row, int col, const std::string& text, int fg, int bg) {
  EXPECT_EQ(t.text(row, col, static_cast<int>(text.size())), text) << "row " << row;
  for (size_t i = 0; i < text.size(); ++i) {
    EXPECT_EQ(t.cell(row, col + i).fg, fg) << row << "," << col + i;
    EXPECT_EQ(t.cell(row, col + i).bg, bg) << row << "," << col + i;
  }
}

TEST(StatusScreenEndToEnd, HeldAtTheCategoryFileThenRestored) {
  Board board;
  const std::string categories = readFile(board.path() / "CATS.DAT");
  fs::remove(board.path() / "CATS.DAT");
  ASSERT_EQ(mkfifo((board.path() / "CATS.DAT").c_str(), 0644), 0);

  PtyTerminal t;
  ASSERT_TRUE(t.start({kProgram}, testing::fixedClockEnv(), board.path().string()));
  // The run waits for the Category File; the screen shows the title
  // screen the model holds.
  ASSERT_TRUE(t.waitFor([&] {
    return t.text(1, 29, 23) == "KEL Master List Utility" &&
           t.text(24, 14, sizeof kCredit - 1) == kCredit;
  })) << t.text(1, 0, 80) << "|" << t.text(24, 0, 80);
  expectCells(t, 1, 29, "KEL Master List Utility", kYellow, kBlue);
  expectCells(t, 2, 34, "Version 2.00", kYellow, kBlue);
  expectCells(t, 24, 14, kCredit, kCyan, kBlue);
  for (int r : {0, 3, 12, 23})
    for (int c = 0; c < 80; ++c) {
      ASSERT_EQ(t.cell(r, c).glyph, U' ') << r << "," << c;
      ASSERT_EQ(t.cell(r, c).bg, kBlue) << r << "," << c;
    }
  EXPECT_TRUE(t.altScreen());

  // Let it go on: the Category File is read once, from the pipe.
  int fifo = open((board.path() / "CATS.DAT").c_str(), O_WRONLY);
  ASSERT_GE(fifo, 0);
  // The reader may stop after what it needs: no SIGPIPE for the test.
  void (*previous)(int) = signal(SIGPIPE, SIG_IGN);
  ssize_t written = write(fifo, categories.data(), categories.size());
  (void)written;
  close(fifo);
  signal(SIGPIPE, previous);

  ASSERT_EQ(t.waitExit(60000), 0);
  EXPECT_FALSE(t.altScreen());
  EXPECT_TRUE(t.cursorVisible());
  EXPECT_TRUE(t.canonicalEcho());
  EXPECT_EQ(t.cell(0, 0).bg, -1);
  EXPECT_EQ(rawControlFault(t.raw()), "");
  EXPECT_TRUE(readFile(board.path() / "MLIST.TXT") == readFile(kDemoDocuments / "MLIST.TXT"));
  EXPECT_TRUE(readFile(board.path() / "BULLET1.TXT") == readFile(kDemoDocuments / "BULLET1.TXT"));
}

// A Category File whose names and descriptions carry ESC, CSI and OSC
// sequences: on the terminal they are glyphs, never controls.
TEST(StatusScreenEndToEnd, HostileCategoryTextsReachTheTerminalAsGlyphs) {
  Board board;
  std::string cats = readFile(board.path() / "CATS.DAT");
  const std::string hostile =
      "\"U\x1b[?1049lTIL\",\"UTL\",\"Disk \x1b]0;owned\x07 \x1b[2J\x9b" "31m\x1bP+q\x1b\\ tools\"\r\n";
  // The last category: the screen keeps its own pace while the quick
  // categories go by, and is drawn before the archiver whatever came first.
  const size_t last = cats.rfind('\n', cats.size() - 2) + 1;
  cats.replace(last, cats.size() - last, hostile);
  writeFile(board.path() / "CATS.DAT", cats);

  PtyTerminal t;
  ASSERT_TRUE(t.start({kProgram}, {}, board.path().string()));
  // The category is shown: its name's ESC as the left-arrow glyph.
  ASSERT_TRUE(t.waitForMoment([&] { return t.text(6, 5, 2) == "U" + utf8(U'\u2190'); }))
      << t.text(6, 0, 60);
  ASSERT_EQ(t.waitExit(60000), 0);
  EXPECT_EQ(rawControlFault(t.raw()), "");
  EXPECT_FALSE(t.titleSet());
  EXPECT_EQ(t.raw().find("\x1b]0;owned"), std::string::npos);
  EXPECT_EQ(t.raw().find("\x9b"), std::string::npos);
  EXPECT_FALSE(t.altScreen());
}

// --verbose on a terminal: the status screen shows the progress, and the
// summary comes once the screen has been given back.
TEST(StatusScreenEndToEnd, VerboseSummaryAfterTheScreen) {
  Board board;
  PtyTerminal t;
  ASSERT_TRUE(t.start({kProgram, "--verbose"}, {}, board.path().string()));
  ASSERT_EQ(t.waitExit(60000), 0);
  EXPECT_FALSE(t.altScreen());
  const std::string summary = "11 categories, 402 files, 194,578,806 bytes; wrote MLIST.TXT, ";
  size_t at = t.raw().find(summary);
  ASSERT_NE(at, std::string::npos) << t.raw();
  EXPECT_GT(at, t.raw().rfind("\x1b[?1049l"));  // after the screen is gone
  EXPECT_EQ(t.raw().find("1/11 UTIL"), std::string::npos);
  // At the start of a row, after the demo's warning (two rows).
  EXPECT_EQ(t.text(0, 0, 17), "kel_lst: warning:");
  EXPECT_EQ(t.text(2, 0, static_cast<int>(summary.size())), summary);
}

// --check on a terminal: the report alone, no status screen.
TEST(StatusScreenEndToEnd, CheckShowsNoScreen) {
  Board board;
  PtyTerminal t;
  ASSERT_TRUE(t.start({kProgram, "--check"}, {}, board.path().string()));
  // The demo's description cut at a comma is a warning.
  ASSERT_EQ(t.waitExit(60000), 1);
  EXPECT_EQ(t.raw().find('\x1b'), std::string::npos) << t.raw();
  EXPECT_EQ(t.raw().rfind("Board directory: ", 0), 0u) << t.raw();
  EXPECT_NE(t.raw().find("Totals: 11 categories, 402 files, 194,578,806 bytes\r\n"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(board.path() / "MLIST.TXT"));
}

// Without a terminal the run writes the same documents and not one escape
// sequence.
TEST(StatusScreenEndToEnd, NoTerminalSameDocumentsNoEscapes) {
  Board board;
  std::string command = "cd '" + board.path().string() + "' && " + testing::fixedClockPrefix() + kProgram +
                        " </dev/null 2>&1";
  int status;
  const std::string out = testing::commandOutput(command, &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
  EXPECT_TRUE(readFile(board.path() / "MLIST.TXT") == readFile(kDemoDocuments / "MLIST.TXT"));
  EXPECT_TRUE(readFile(board.path() / "BULLET1.TXT") == readFile(kDemoDocuments / "BULLET1.TXT"));
}

}  // namespace
}  // namespace kel::test
