/*
 * Drives the status screen on a screen model in memory and checks the characters, colours and
 * cursor it leaves there. Two kinds of reference are used: a grid of cells filled in by hand,
 * changed along with each operation, and a second screen that receives the same lines as whole
 * formatted prints. Each test calls open() first, since the later operations write onto the title
 * screen it draws. The last test swaps the null display for a recording one and checks which
 * display calls the operations cause, and in what order.
 */
#include "console/status_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/fakes.h"
#include "support/screen_probe.h"
#include "support/screen_printf.h"

namespace kel {
namespace {

using screen::Cell;
using screen::kCols;
using screen::kRows;

// 53 characters. As an array, not a pointer, it lets sizeof give the length plus one for the
// terminator, which the cursor check in the first test uses.
constexpr char kCredit[] = "Linux edition - free for every sysop to use and share";

// The screen a test expects, built up the way the status screen's table
// describes it, and compared with the model cell by cell.
struct Expected {
  Cell cells[kRows][kCols];
  // A new grid is already the blank screen, so the tests of the final screen compare with it as
  // constructed.
  Expected() { blank(0, 24); }
  // Both rows are included: blank(13, 13) clears one row.
  void blank(int top, int bottom) {
    for (int r = top; r <= bottom; ++r)
      for (Cell& c : cells[r]) c = Cell{' ', 0x1F};
  }
  // Characters past the last column are dropped and do not wrap, which is what the tests expect of
  // the screen itself. A text of 80 characters at column 5 keeps its first 75.
  void text(int row, int col, uint8_t attr, std::string_view s) {
    for (size_t i = 0; i < s.size() && col + i < kCols; ++i)
      cells[row][col + i] = Cell{static_cast<uint8_t>(s[i]), attr};
  }
  void titleScreen() {
    blank(0, 24);
    text(1, 29, 0x1E, "KEL Master List Utility");
    text(2, 34, 0x1E, "Version 2.00");
    text(24, 14, 0x13, kCredit);
  }
};

::testing::AssertionResult sameCells(const screen::Screen& s, const Expected& e) {
  // Stops at the first cell that differs in character or colour. std::hex is set after the row and
  // column have been written, so those print in decimal and just the attributes in hex.
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c)
      if (!(s.cell(r, c) == e.cells[r][c]))
        return ::testing::AssertionFailure()
               << "row " << r << " col " << c << ": have '" << char(s.cell(r, c).ch) << "' 0x"
               << std::hex << int(s.cell(r, c).attr) << ", want '" << char(e.cells[r][c].ch)
               << "' 0x" << int(e.cells[r][c].attr);
  return ::testing::AssertionSuccess();
}


TEST(StatusScreenOpen, TitleScreenWindowsAndCursor) {
  screen::Screen s;
  StatusScreen status(s, nullptr);
  int id = status.open();
  Expected e;
  e.titleScreen();
  EXPECT_TRUE(sameCells(s, e));
  // Window 0 is the full screen, which is the one selected below, so the install window needs an
  // id of its own.
  EXPECT_NE(id, 0);
  EXPECT_EQ(status.installWindow(), id);
  const auto& w = s.window(id);
  EXPECT_EQ(w.top, 7);
  EXPECT_EQ(w.left, 11);
  EXPECT_EQ(w.bottom, 20);
  EXPECT_EQ(w.right, 68);
  EXPECT_EQ(w.style, 0);  // created before the option word was set
  EXPECT_EQ(w.colours.normal, 0x4E);
  EXPECT_EQ(w.colours.reverse, 0x74);
  EXPECT_EQ(w.colours.bright, 0x4F);
  EXPECT_EQ(w.colours.border, 0x4E);
  EXPECT_TRUE(testing::isSelected(s, 0));
  EXPECT_EQ(s.colours().normal, 0x1F);
  EXPECT_EQ(s.colours().reverse, 0x13);
  EXPECT_EQ(s.colours().bright, 0x1E);
  EXPECT_EQ(s.colours().border, 0x1F);
  EXPECT_EQ(s.setOptionWord(17), 17);
  EXPECT_FALSE(s.cursor().hidden());
  EXPECT_EQ(s.cursor().row, 24);
  // The credit fills columns 14 to 66, and the cursor is expected at 14 + 53 + 1 = 68: one column
  // further than the one right after the text.
  EXPECT_EQ(s.cursor().col, 14 + int(sizeof kCredit) - 1 + 1);
}

// Two categories through every operation; after each step the whole screen
// is compared with the rows of the layout table.
TEST(StatusScreenRun, EveryOperationWritesItsCells) {
  screen::Screen s;
  StatusScreen st(s, nullptr);
  st.open();
  Expected e;
  e.titleScreen();
  // op acts on the status screen and expect makes the matching change to e. Because e carries over
  // from step to step, the comparison also catches a cell that an operation changed without being
  // meant to.
  struct Step {
    const char* what;
    std::function<void()> op;
    std::function<void()> expect;
  };
  const std::string longDescription(70, 'D');  // reaches column 84
  std::vector<Step> steps = {
      {"beginRun", [&] { st.beginRun(); },
       [&] { e.text(4, 5, 0x1F, "Reading Directory File"); }},
      {"beginCategory", [&] { st.beginCategory("C:\\FILES\\GAMES", "Games and fun"); },
       [&] { e.text(6, 5, 0x1F, "C:\\FILES\\GAMES - Games and fun"); }},
      {"showRecord 1", [&] { st.showRecord(1); },
       [&] { e.text(5, 5, 0x1F, "Reading record 1"); }},
      {"showCategoryCounts", [&] { st.showCategoryCounts("0", "0"); },
       [&] { e.text(7, 5, 0x1F, "Category files [0]  Category size [0]"); }},
      {"showRecord 2147483647", [&] { st.showRecord(2147483647); },
       [&] { e.text(5, 5, 0x1F, "Reading record 2147483647"); }},
      {"showCategoryCounts grows", [&] { st.showCategoryCounts("1,024", "12,345,678,901"); },
       [&] { e.text(7, 5, 0x1F, "Category files [1,024]  Category size [12,345,678,901]"); }},
      {"showSorting", [&] { st.showSorting("Games and fun"); },
       [&] { e.text(13, 5, 0x1F, "Sorting - Games and fun"); }},
      {"beforeLargeSort", [&] { st.beforeLargeSort(); }, [] {}},
      {"afterLargeSort clears rows 19-23",
       [&] {
         // Rows 19 and 23 are the first and last rows to be cleared. The step changes nothing in
         // e, so both texts must be gone again by the time the screens are compared.
         s.printAt(19, 0, 0x07, "sorter output");  // stands for the sorter
         s.printAt(23, 0, 0x07, "more output");
         st.afterLargeSort();
       },
       [] {}},
      {"endSorting", [&] { st.endSorting(); }, [&] { e.blank(13, 13); }},
      {"showTotals", [&] { st.showTotals("1,024", "1,000"); },
       [&] { e.text(15, 5, 0x1F, "Directory files [1,024]  Directory size [1,000]"); }},
      {"endCategory", [&] { st.endCategory(); },
       [&] { e.text(5, 0, 0x1F, std::string(38, ' ')); }},
      {"second beginCategory", [&] { st.beginCategory("D:\\X", "Text"); },
       [&] {
         // The first category's longer line must leave nothing behind: 75 blanks cover columns 5
         // to 79, then the shorter line goes on top. The counts in row 7 go too, while the totals
         // in row 15 stay in e and so must stay on the screen.
         e.text(6, 5, 0x1F, std::string(75, ' '));
         e.text(6, 5, 0x1F, "D:\\X - Text");
         e.blank(7, 7);
       }},
      {"showRecord negative", [&] { st.showRecord(-2147483647 - 1); },
       [&] { e.text(5, 5, 0x1F, "Reading record -2147483648"); }},
      {"long sorting line is cut at 79", [&] { st.showSorting(longDescription); },
       [&] { e.text(13, 5, 0x1F, "Sorting - " + longDescription); }},
  };
  for (const Step& step : steps) {
    step.op();
    step.expect();
    // A mismatch ends the test here, because the later steps build on this screen and would report
    // the same cell again.
    ASSERT_TRUE(sameCells(s, e)) << "after " << step.what;
    EXPECT_TRUE(s.cursor().hidden()) << step.what;
  }
  // The sorting line reached column 79 and nothing wrapped onto row 14.
  EXPECT_EQ(s.cell(13, 79).ch, 'D');
  // The cursor tracked the last text that ended inside its row, the record
  // number: the sorting line cut at column 79 did not move it.
  EXPECT_EQ(s.cursor().row, 5);
  // "Reading record -2147483648" has 26 characters, so the cursor is at column 32, again one
  // further than the column after the text.
  EXPECT_EQ(s.cursor().col, 5 + 26 + 1);
}

TEST(StatusScreenRun, PlainSorterRunsTwoRightOfTheSortingLine) {
  screen::Screen s;
  StatusScreen st(s, nullptr);
  st.open();
  st.beginRun();
  st.beginCategory("A", "Utilities");
  st.showSorting("Utilities");
  EXPECT_EQ(s.cursor().row, 13);
  // "Sorting - Utilities" has 19 characters and fills columns 5 to 23. The cursor stands at 25,
  // two to the right of the last letter, and that is where a sorter's own output would begin.
  EXPECT_EQ(s.cursor().col, 5 + 19 + 1);
}

TEST(StatusScreenRun, RowSixIsClearedToColumn79) {
  struct Case {
    std::string first, second, want;  // want: columns 5-79 of row 6
  };
  std::string pad75(75, ' ');
  // Pads to the 75 cells of columns 5 to 79; s must not be longer than that, or substr throws.
  // With "AB - " in front, the three first lines have 44, 50 and 95 characters: they end in column
  // 48, in column 54 and past the edge.
  auto row6 = [&](std::string s) { return s + pad75.substr(s.size()); };
  for (const Case& k : {
           Case{"AB", std::string(39, 'x'), row6("C - y")},
           // Past column 48, and cut at column 79: nothing of it is left.
           Case{"AB", std::string(45, 'x'), row6("C - y")},
           Case{"AB", std::string(90, 'x'), row6("C - y")},
       }) {
    // A new screen for each case, so that a long line from one case cannot show up in the next.
    screen::Screen s;
    StatusScreen st(s, nullptr);
    st.open();
    st.beginCategory(k.first, k.second);
    st.beginCategory("C", "y");
    std::string have;
    for (int c = 5; c < kCols; ++c) have += char(s.cell(6, c).ch);
    EXPECT_EQ(have, k.want) << k.second.size();
  }
}

TEST(StatusScreenRun, PassWithoutRecordsLeavesRowsFiveAndSevenBlank) {
  screen::Screen s;
  StatusScreen st(s, nullptr);
  st.open();
  st.beginRun();
  st.beginCategory("A", "One");
  st.showRecord(7);
  st.showCategoryCounts("3", "300");
  st.showSorting("One");
  st.endSorting();
  st.showTotals("3", "300");
  st.endCategory();
  st.beginCategory("B", "Empty");  // its pass reads no KEL line
  st.showSorting("Empty");
  st.endSorting();
  st.showTotals("3", "300");
  st.endCategory();
  // The first endCategory blanked row 5 and the second beginCategory blanked row 7. Sorting,
  // totals and the second endCategory must not bring the first category's texts back.
  for (int row : {5, 7})
    for (int c = 0; c < kCols; ++c) ASSERT_EQ(s.cell(row, c), (Cell{' ', 0x1F})) << row << "," << c;
}

// The record and count lines, whatever came before them (longer texts,
// other windows and colours, writes over their rows), end cell for cell and
// cursor for cursor as the formatted prints of their whole texts.
TEST(StatusScreenRun, RecordAndCountLinesEqualWholeTexts) {
  // s is written by the status screen under test; ref gets the same lines as plain formatted
  // prints. Both are opened and started alike, so that any later difference comes from the record
  // and count lines.
  screen::Screen s, ref;
  StatusScreen st(s, nullptr), refSt(ref, nullptr);
  st.open();
  refSt.open();
  st.beginRun();
  refSt.beginRun();
  // The reference print is relative to the selected window and reads the normal colour at the time
  // of the call, so a step that changes either one changes the expected line as well.
  auto record = [&](int32_t n) {
    st.showRecord(n);
    testing::printfInWindow(ref, 5, 5, ref.colours().normal, "Reading record %ld", long{n});
  };
  // Unlike the record line, the counts are placed by screen row and column: they stay in row 7
  // whichever window is selected.
  auto counts = [&](const char* f, const char* b) {
    st.showCategoryCounts(f, b);
    testing::printfAt(ref, 7, 5, ref.colours().normal, "Category files [%s]  Category size [%s]", f,
                      b);
  };
  // Makes one outside change on both screens. Done on s alone, it would show up as a difference
  // that the status screen did not cause.
  auto both = [&](const std::function<void(screen::Screen&)>& f) {
    f(s);
    f(ref);
  };
  struct Step {
    const char* what;
    std::function<void()> op;
  };
  // Sixteen characters come before the count, so the line would need 86 columns from column 5 on
  // and is cut at the edge.
  const std::string longText(70, 'L');
  // The order is part of the test: a step meets what the earlier ones left, such as a longer
  // number, an overwritten row, another colour or a moved cursor. Moving or removing one can make
  // its neighbours test something else; "same counts", for example, has to follow a step with
  // equal counts.
  std::vector<Step> steps = {
      {"1", [&] { record(1); }},
      {"counts", [&] { counts("0", "0"); }},
      {"2", [&] { record(2); }},
      {"same counts", [&] { counts("0", "0"); }},
      {"9", [&] { record(9); }},
      {"10: carry into a new digit", [&] { record(10); }},
      {"11", [&] { record(11); }},
      {"99", [&] { record(99); }},
      {"100", [&] { record(100); }},
      {"5: shorter, old digits stay", [&] { record(5); }},
      {"6", [&] { record(6); }},
      {"6 again", [&] { record(6); }},
      {"999999", [&] { record(999999); }},
      {"1000000", [&] { record(1000000); }},
      {"1000009", [&] { record(1000009); }},
      // A run of records shown at once: a jump to a larger number.
      {"1000265: a jump", [&] { record(1000265); }},
      {"1000266", [&] { record(1000266); }},
      {"1009999: a jump that changes the middle digits", [&] { record(1009999); }},
      {"1010254: a jump with a carry", [&] { record(1010254); }},
      {"10000100: a jump into a new digit", [&] { record(10000100); }},
      {"10000356", [&] { record(10000356); }},
      {"2147483647", [&] { record(2147483647); }},
      {"wraps to -2147483648", [&] { record(-2147483647 - 1); }},
      {"-2147483647", [&] { record(-2147483647); }},
      {"-1", [&] { record(-1); }},
      {"0", [&] { record(0); }},
      {"new counts", [&] { counts("1", "1,024"); }},
      {"longer counts", [&] { counts("12", "1,048,576"); }},
      {"row 7 written over", [&] { both([](screen::Screen& x) { x.printAt(7, 20, 0x07, "x"); }); }},
      {"same counts again", [&] { counts("12", "1,048,576"); }},
      {"row 5 written over", [&] { both([](screen::Screen& x) { x.printAt(5, 22, 0x07, "x"); }); }},
      {"1 after it", [&] { record(1); }},
      {"2 after it", [&] { record(2); }},
      {"colour changed",
       [&] { both([](screen::Screen& x) { x.setColourSet(0, 0x2F, 0, 0, 0); }); }},
      {"3 in the new colour", [&] { record(3); }},
      {"counts in the new colour", [&] { counts("12", "1,048,576"); }},
      {"cursor moved elsewhere", [&] { both([](screen::Screen& x) { x.setCursorPosition(0, 0); }); }},
      {"same counts, cursor comes back", [&] { counts("12", "1,048,576"); }},
      {"counts cut at column 79", [&] { counts(longText.c_str(), "1"); }},
      {"cursor moved again", [&] { both([](screen::Screen& x) { x.setCursorPosition(3, 3); }); }},
      {"cut counts again: cursor stays", [&] { counts(longText.c_str(), "1"); }},
      {"endCategory", [&] { st.endCategory(); refSt.endCategory(); }},
      {"1 in the next category", [&] { record(1); }},
      {"2 in the next category", [&] { record(2); }},
      {"another row written", [&] { both([](screen::Screen& x) { x.printAt(10, 0, 0x07, "y"); }); }},
      {"3 after it", [&] { record(3); }},
      {"4", [&] { record(4); }},
      {"counts", [&] { counts("1", "2"); }},
      {"19 after counts", [&] { record(19); }},
      {"20: carry after counts", [&] { record(20); }},
      {"same counts after the carry", [&] { counts("1", "2"); }},
      {"21", [&] { record(21); }},
      {"a window whose row 5 is the counts row",
       [&] {
         both([](screen::Screen& x) {
           x.selectWindow(0);  // no save/restore from here on
           x.setOptionWord(0);
           // The window starts at screen row 2, so its row 5 is screen row 7. From here on the
           // record and count lines overwrite each other, until window 0 is selected again.
           x.selectWindow(x.createWindow(2, 0, 24, 79));
         });
       }},
      {"1 on row 7", [&] { record(1); }},
      {"2 on row 7", [&] { record(2); }},
      {"counts over the record", [&] { counts("2", "3"); }},
      {"3 after the counts", [&] { record(3); }},
      {"same counts", [&] { counts("2", "3"); }},
      {"4 after the same counts", [&] { record(4); }},
      {"new counts over the record", [&] { counts("3", "4"); }},
      {"5 after them", [&] { record(5); }},
      {"back to the full screen", [&] { both([](screen::Screen& x) { x.selectWindow(0); }); }},
      {"6 on row 5", [&] { record(6); }},
      {"7 on row 5", [&] { record(7); }},
      {"counts again", [&] { counts("3", "4"); }},
      {"row 5 written over again",
       [&] { both([](screen::Screen& x) { x.printAt(5, 10, 0x07, "z"); }); }},
      {"same counts after it", [&] { counts("3", "4"); }},
      {"8 restores the row", [&] { record(8); }},
      // Texts of the same length that differ in one character only.
      {"counts 12 / 123", [&] { counts("12", "123"); }},
      {"counts 13 / 123", [&] { counts("13", "123"); }},
      {"counts 13 / 133", [&] { counts("13", "133"); }},
      {"counts 13 / 134", [&] { counts("13", "134"); }},
      {"counts 7 / 5", [&] { counts("7", "5"); }},
      {"counts 8 / 5", [&] { counts("8", "5"); }},
      {"counts 8 / 6", [&] { counts("8", "6"); }},
      {"counts 1,234 / 9,999,999", [&] { counts("1,234", "9,999,999"); }},
      {"counts 1,244 / 9,999,999", [&] { counts("1,244", "9,999,999"); }},
      {"counts 1,245 / 9,999,999", [&] { counts("1,245", "9,999,999"); }},
      {"counts 1,245 / 9,999,998", [&] { counts("1,245", "9,999,998"); }},
      {"counts 1,245 / 9,998,998", [&] { counts("1,245", "9,998,998"); }},
      {"counts 1,244,567,890,123 / 1", [&] { counts("1,244,567,890,123", "1"); }},
      {"counts 1,244,567,891,123 / 1", [&] { counts("1,244,567,891,123", "1"); }},
  };
  for (const Step& step : steps) {
    // The cursor is compared as well as the cells, after each step: a line that is already on the
    // screen must still leave the cursor where a full print would, and a cut line must not move
    // it.
    step.op();
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c)
        ASSERT_EQ(s.cell(r, c), ref.cell(r, c)) << "after " << step.what << ": " << r << "," << c;
    ASSERT_EQ(s.cursor().row, ref.cursor().row) << "after " << step.what;
    ASSERT_EQ(s.cursor().col, ref.cursor().col) << "after " << step.what;
  }
}

TEST(StatusScreenRun, TextValuesEndAtTheirFirstNul) {
  screen::Screen s;
  StatusScreen st(s, nullptr);
  st.open();
  // The length is given because a view made from the literal alone would stop at the NUL. "Sorting
  // - " takes columns 5 to 14, so 'a' lands in 15 and 'b' in 16; column 17 stays blank, with
  // neither the NUL nor the 'c' shown.
  st.showSorting(std::string_view("ab\0cd", 5));
  EXPECT_EQ(s.cell(13, 15).ch, 'a');
  EXPECT_EQ(s.cell(13, 16).ch, 'b');
  EXPECT_EQ(s.cell(13, 17).ch, ' ');
}

TEST(StatusScreenResume, InstallWindowLeavesNoTrace) {
  screen::Screen s;
  StatusScreen st(s, nullptr);
  int id = st.open();
  Expected e;
  e.titleScreen();
  // What the install dialog does with its window.
  s.selectWindow(id);
  s.showShadow();
  s.clearWindow();
  s.printInWindow(1, 11, s.colours().normal, "KEL Utility Configuration Install");
  // The window's corner is at row 7, column 11, so this is screen row 17 from column 14 on, and 52
  // reverse blanks reach column 65.
  s.printInWindow(10, 3, s.colours().reverse, std::string(52, ' '));
  // Makes sure the writes above did change the screen; without this the match after resume() would
  // prove nothing.
  ASSERT_FALSE(sameCells(s, e));
  st.resume();
  EXPECT_TRUE(sameCells(s, e));
  EXPECT_TRUE(testing::isSelected(s, 0));
  EXPECT_EQ(s.colours().normal, 0x1F);
}

TEST(StatusScreenEnd, FinalScreenBlankWithUnderlineCursor) {
  screen::Screen s;
  StatusScreen st(s, nullptr);
  st.open();
  st.beginRun();
  st.beginCategory("A", "One");
  st.showTotals("1", "2");
  s.printAt(18, 0, 0x07, "output left by an earlier program");
  st.beforeArchiver();
  // beginRun() hid the cursor, and it has to be visible again before another program takes over
  // the terminal.
  EXPECT_FALSE(s.cursor().hidden());
  st.finish();  // no archiver runs
  // Left as constructed: the title, the credit and the foreign text in row 18 must all be gone.
  Expected e;
  EXPECT_TRUE(sameCells(s, e));
  EXPECT_EQ(s.cursor().startLine, 6);
  EXPECT_EQ(s.cursor().endLine, 7);
  // The cursor stays at the start of row 18 and does not go to the top, although the whole screen
  // is blank.
  EXPECT_EQ(s.cursor().row, 18);
  EXPECT_EQ(s.cursor().col, 0);
}

TEST(StatusScreenEnd, AFailedRunEndsOnTheSameBlankScreen) {
  screen::Screen s;
  StatusScreen st(s, nullptr);
  st.open();
  st.beginRun();  // hides the cursor
  st.beginCategory("A", "One");
  st.showRecord(3);
  // beforeArchiver() is not called here, so finish() itself must bring the cursor back.
  st.finish();
  Expected e;
  EXPECT_TRUE(sameCells(s, e));
  EXPECT_FALSE(s.cursor().hidden());
  EXPECT_EQ(s.cursor().startLine, 6);
  EXPECT_EQ(s.cursor().endLine, 7);
}

// Status updates leave the pace to the Display, offering it the model at
// each one; the points where the program may wait draw at once, and
// external programs are bracketed.
TEST(StatusScreenDisplay, UpdatesAreLazyWaitsDraw) {
  screen::Screen s;
  testing::RecordingDisplay d;
  StatusScreen st(s, &d);
  st.open();
  EXPECT_EQ(d.calls, (std::vector<std::string>{"draw"}));
  // Drops the draw made by open(), so that the list below holds just what the following calls
  // cause.
  d.calls.clear();
  st.resume();
  st.beginRun();
  st.showRecord(1);
  st.showCategoryCounts("1", "1");
  st.sync();
  st.beforeExternalProgram();
  st.afterExternalProgram();
  // Against the calls above: resume() draws, the next three update, sync() draws, and the external
  // program gives "before", then "after" with one more update.
  EXPECT_EQ(d.calls, (std::vector<std::string>{"draw", "update", "update", "update", "draw",
                                               "before", "after", "update"}));
}

}  // namespace
}  // namespace kel
