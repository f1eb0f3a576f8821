// The set-up questions end to end: the built program, started on the demo
// board without kel_lst.cfg under a real pseudo-terminal, answered by typing;
// then the same run writes the board's documents.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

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

// xterm palette indexes of the install window's colours.
constexpr int kRed = 1, kGrey = 7, kYellow = 11, kWhite = 15;

using testing::readFile;

// The row that shows `text`, or -1.
int rowShowing(const PtyTerminal& t, const std::string& text) {
  for (int r = 0; r < t.rows(); ++r)
    if (t.text(r, 0, t.cols()).find(text) != std::string::npos) return r;
  return -1;
}

bool fieldEmpty(const PtyTerminal& t) {
  for (int c = 14; c <= 65; ++c) {
    TermCell cell = t.cell(17, c);
    if (cell.glyph != U' ' || cell.fg != kRed || cell.bg != kGrey) return false;
  }
  return true;
}

void expectColours(const PtyTerminal& t, int row, int col, int count, int fg, int bg) {
  for (int c = col; c < col + count; ++c) {
    EXPECT_EQ(t.cell(row, c).fg, fg) << row << "," << c;
    EXPECT_EQ(t.cell(row, c).bg, bg) << row << "," << c;
  }
}

// Waits until the question is fully drawn: its prompt, the empty field and
// the cursor on the field's first cell.
bool waitForQuestion(PtyTerminal& t, const std::string& prompt) {
  return t.waitFor([&] {
    return t.text(10, 14, static_cast<int>(prompt.size())) == prompt && fieldEmpty(t) &&
           t.cursorRow() == 17 && t.cursorCol() == 14;
  });
}

class Scratch {
 public:
  fs::path path() const { return dir_.path(); }

 private:
  testing::TempDir dir_{"dialog-e2e"};
};

TEST(InstallDialogEndToEnd, QuestionsAnsweredByTypingThenTheRunGoesOn) {
  Scratch dir;
  for (const char* name : {"AD.TXT", "CATS.DAT", "KEL.DAT", "KEL2.DAT"})
    fs::copy_file(kDemo / name, dir.path() / name);

  PtyTerminal t;
  ASSERT_TRUE(t.start({kProgram}, testing::fixedClockEnv(), dir.path().string()));
  ASSERT_TRUE(waitForQuestion(t, "What is the name of your BBS?"));

  // The first question: title, prompt and field in the window's colours,
  // the status screen's title row around it.
  EXPECT_EQ(t.text(8, 22, 33), "KEL Utility Configuration Install");
  expectColours(t, 8, 22, 33, kYellow, kRed);
  expectColours(t, 10, 14, 29, kWhite, kRed);
  expectColours(t, 17, 13, 1, kYellow, kRed);
  expectColours(t, 17, 66, 1, kYellow, kRed);
  EXPECT_TRUE(t.cursorVisible());
  EXPECT_EQ(t.text(1, 29, 23), "KEL Master List Utility");

  auto answer = [&](const std::string& keys, const char* next) {
    t.type(keys);
    EXPECT_TRUE(waitForQuestion(t, next)) << next;
  };
  answer("Harbor Light BBS\r", "What is the path\\name of your Category File?");

  // A Category File that does not exist: the message box, acknowledged,
  // and the question again with an empty field.
  t.type("NOSUCH.DAT\r");
  const std::string message = "The path\\file NOSUCH.DAT does not exist";
  const std::string hintText = "Press Enter to continue";
  ASSERT_TRUE(t.waitFor([&] { return rowShowing(t, message) >= 0 && rowShowing(t, hintText) >= 0; }));
  int row = rowShowing(t, message);
  int col = 0;
  while (col < t.cols() && t.text(row, col, static_cast<int>(message.size())) != message) ++col;
  int centre = col + static_cast<int>(message.size()) / 2;
  EXPECT_LE(std::abs(2 * centre - 79), 1);  // centred
  expectColours(t, row, col, static_cast<int>(message.size()), 0, kGrey);
  int hint = rowShowing(t, hintText);
  EXPECT_GT(hint, row);
  EXPECT_NE(t.text(hint, 0, t.cols()).find(utf8(U'\u2550')), std::string::npos);  // in the frame
  // A refused key throws away what was typed after it: wait for its bell.
  auto bells = [&] { return std::count(t.raw().begin(), t.raw().end(), '\a'); };
  const auto bellsBefore = bells();
  t.type("x");
  ASSERT_TRUE(t.waitFor([&] { return bells() > bellsBefore; }));
  t.type("\r");
  ASSERT_TRUE(waitForQuestion(t, "What is the path\\name of your Category File?"));
  EXPECT_EQ(rowShowing(t, "does not exist"), -1);

  answer("CATS.DAT\r", "What is the path\\name of your KEL file?");
  answer("KEL.DAT\r", "What is the path\\name for the Directory Text File?");
  answer("MLIST.TXT   \r", "What is the path\\name for the compressed File?");
  answer("MLIST\r", "What type of file compression do you want?");
  answer("z\r", "Do you with to delete the Text file after compression?");
  answer("n\x1b", "What is the path\\name for your bulletin?");
  answer("BULLET1.TXT\r", "What is the path\\name of your BBS ad?");
  t.type("AD.TXT\r");
  ASSERT_EQ(t.waitExit(60000), 0);

  EXPECT_EQ(readFile(dir.path() / "kel_lst.cfg"), readFile(kDemo / "kel_lst.cfg"));
  EXPECT_TRUE(readFile(dir.path() / "MLIST.TXT") == readFile(kDemoDocuments / "MLIST.TXT"));
  EXPECT_TRUE(readFile(dir.path() / "BULLET1.TXT") == readFile(kDemoDocuments / "BULLET1.TXT"));
}

TEST(InstallDialogEndToEnd, SignalDuringTheQuestionsWritesNothing) {
  Scratch dir;
  for (const char* name : {"CATS.DAT", "KEL.DAT"}) fs::copy_file(kDemo / name, dir.path() / name);
  PtyTerminal t;
  ASSERT_TRUE(t.start({kProgram}, {}, dir.path().string()));
  ASSERT_TRUE(waitForQuestion(t, "What is the name of your BBS?"));
  t.type("Harbor Light BBS\r");
  ASSERT_TRUE(waitForQuestion(t, "What is the path\\name of your Category File?"));
  t.type("CATS");
  ASSERT_TRUE(t.waitForText(17, 14, "CATS"));
  kill(t.pid(), SIGTERM);
  EXPECT_EQ(t.waitExit(), 128 + SIGTERM);
  EXPECT_FALSE(t.altScreen());
  EXPECT_TRUE(t.canonicalEcho());
  EXPECT_EQ(testing::listDir(dir.path()), (std::vector<std::string>{"CATS.DAT", "KEL.DAT"}));
}

}  // namespace
}  // namespace kel::test
