/*
 * Exercises the Screen model by itself: each test builds a fresh Screen, changes windows, colours
 * or the option word, prints or clears, and reads back cells, cursor and colour sets. Many checks
 * come in two halves, the cells that should change and, through expectUntouchedOutside, those that
 * should not. Order matters in the window tests: createWindow copies the current colours and
 * option word, and selectWindow decides which colour set and rectangle later calls use. Both
 * corners of a rectangle are inclusive.
 */
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "support/screen_probe.h"

namespace kel::screen {
namespace {

std::string rowText(const Screen& s, int row) {
  std::string text;
  for (int c = 0; c < kCols; ++c) text += static_cast<char>(s.cell(row, c).ch);
  return text;
}

// Every cell outside the rectangle still holds the start contents.
void expectUntouchedOutside(const Screen& s, int top, int left, int bottom, int right) {
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      if (r >= top && r <= bottom && c >= left && c <= right) continue;
      ASSERT_EQ(s.cell(r, c), (Cell{' ', 0x07})) << "row " << r << " col " << c;
    }
}

TEST(ScreenStart, FullScreenWindowSelectedAndCursorVisible) {
  Screen s;
  EXPECT_TRUE(testing::isSelected(s, 0));
  const Screen::Window& w = s.window(0);
  EXPECT_EQ(w.top, 0);
  EXPECT_EQ(w.left, 0);
  EXPECT_EQ(w.bottom, 24);
  EXPECT_EQ(w.right, 79);
  EXPECT_FALSE(s.cursor().hidden());
  // With bottom and right at -1 the rectangle is empty, no cell is skipped, and the whole screen
  // is compared.
  expectUntouchedOutside(s, 0, 0, -1, -1);
}

TEST(ScreenColours, ZeroLeavesAColourUnchanged) {
  Screen s;
  s.setColourSet(0, 0x1F, 0x13, 0x1E, 0x1F);
  s.setColourSet(0, 0, 0x74, 0, 0);
  EXPECT_EQ(s.colours().normal, 0x1F);
  EXPECT_EQ(s.colours().reverse, 0x74);
  EXPECT_EQ(s.colours().bright, 0x1E);
  EXPECT_EQ(s.colours().border, 0x1F);
}

TEST(ScreenColours, OnlyTheSelectedWindowsSetIsCurrent) {
  Screen s;
  s.setColourSet(0, 0x1F, 0x13, 0x1E, 0x1F);
  int w = s.createWindow(7, 11, 20, 68);
  EXPECT_EQ(s.window(w).colours.normal, 0x1F);  // took the current set
  s.setColourSet(w, 0x4E, 0x74, 0x4F, 0x4E);
  EXPECT_EQ(s.colours().normal, 0x1F);
  s.selectWindow(w);
  EXPECT_EQ(s.colours().normal, 0x4E);
  EXPECT_EQ(s.colours().bright, 0x4F);
}

TEST(ScreenWindows, NewWindowTakesTheOptionWordAndDrawsNothing) {
  Screen s;
  int before = s.createWindow(7, 11, 20, 68);
  EXPECT_EQ(s.setOptionWord(17), 0);
  EXPECT_EQ(s.setOptionWord(17), 17);
  int after = s.createWindow(2, 2, 5, 40);
  EXPECT_NE(before, 0);
  EXPECT_NE(after, before);
  EXPECT_EQ(s.window(before).style, 0);
  EXPECT_EQ(s.window(after).style, 17);
  expectUntouchedOutside(s, 0, 0, -1, -1);
}

// The install dialog's round trip: selecting its window saves the full
// screen, selecting the full screen again writes it back exactly.
TEST(ScreenWindows, OptionBit10SavesAndRestores) {
  Screen s;
  int w = s.createWindow(7, 11, 20, 68);
  s.setColourSet(0, 0x1F, 0x13, 0x1E, 0x1F);
  s.setColourSet(w, 0x4E, 0x74, 0x4F, 0x4E);
  // The window w was created under option word 0, so its own style lacks the bit; the round trip
  // has to work from the word set here. 17 is 0x11, which has bit 0x10 set.
  s.setOptionWord(17);
  s.clearRegion(0, 0, 24, 79);
  s.printAt(8, 5, 0x1E, "under the window and beside it");
  Cell before[kRows][kCols];
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) before[r][c] = s.cell(r, c);

  s.selectWindow(w);
  s.showShadow();
  s.clearWindow();
  s.printInWindow(1, 11, s.colours().normal, "dialog text");
  EXPECT_EQ(s.cell(8, 22).ch, 'd');
  EXPECT_EQ(s.cell(8, 22).attr, 0x4E);

  // showShadow also recoloured cells in row 21 and column 69, outside w, so a full match needs
  // more saved than the rectangle under the window.
  s.selectWindow(0);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) ASSERT_EQ(s.cell(r, c), before[r][c]) << r << "," << c;
  EXPECT_EQ(s.colours().normal, 0x1F);

  // The dialog window's contents were saved when it was left.
  s.clearRegion(0, 0, 24, 79);
  s.selectWindow(w);
  EXPECT_EQ(s.cell(8, 22).ch, 'd');
  EXPECT_EQ(s.cell(8, 22).attr, 0x4E);
}

TEST(ScreenWindows, WithoutBit10SelectingRestoresNothing) {
  Screen s;
  int w = s.createWindow(7, 11, 20, 68);
  s.setColourSet(w, 0x4E, 0, 0, 0);
  s.printAt(8, 12, 0x1F, "status");
  s.selectWindow(w);
  s.clearWindow();
  s.selectWindow(0);
  EXPECT_EQ(s.cell(8, 12), (Cell{' ', 0x4E}));
}

TEST(ScreenClear, RegionInNormalColourCursorStays) {
  Screen s;
  s.setColourSet(0, 0x1F, 0, 0, 0);
  s.setCursorPosition(3, 4);
  s.clearRegion(19, 0, 23, 79);
  EXPECT_EQ(s.cursor().row, 3);
  EXPECT_EQ(s.cursor().col, 4);
  for (int r = 19; r <= 23; ++r)
    for (int c = 0; c < kCols; ++c) ASSERT_EQ(s.cell(r, c), (Cell{' ', 0x1F}));
  expectUntouchedOutside(s, 19, 0, 23, 79);
}

TEST(ScreenPrint, WritesInTheGivenAttributeAndTracksTheCursor) {
  Screen s;
  s.printAt(1, 29, 0x1E, "KEL Master List Utility");
  EXPECT_EQ(rowText(s, 1).substr(29, 23), "KEL Master List Utility");
  for (int c = 29; c < 52; ++c) EXPECT_EQ(s.cell(1, c).attr, 0x1E);
  EXPECT_EQ(s.cell(1, 52), (Cell{' ', 0x07}));
  EXPECT_EQ(s.cursor().row, 1);
  EXPECT_EQ(s.cursor().col, 53);  // two right of the last character
  expectUntouchedOutside(s, 1, 29, 1, 51);
}

TEST(ScreenPrint, CutAtColumn79NeverWrapsAndCursorStays) {
  struct Case {
    int col;
    int length;
    int cursorCol;  // -1: not moved
  };
  // The cursor would land two columns past the last character, and it moves only if that column is
  // on the screen. From column 70, 8 characters end at 77 and give 79; 9 end at 78 and would give
  // 80, so the cursor stays where it was although no character was cut.
  for (Case k : {Case{70, 20, -1}, Case{70, 10, -1}, Case{70, 9, -1}, Case{70, 8, 79},
                 Case{0, 80, -1}, Case{80, 3, -1}}) {
    Screen s;
    s.setCursorPosition(0, 0);
    s.printAt(5, k.col, 0x1F, std::string(k.length, 'x'));
    int end = std::min(k.col + k.length - 1, 79);
    for (int c = 0; c < kCols; ++c)
      EXPECT_EQ(s.cell(5, c).ch, c >= k.col && c <= end ? 'x' : ' ') << k.col << "+" << k.length;
    EXPECT_EQ(s.cell(6, 0).ch, ' ');
    EXPECT_EQ(s.cursor().row, k.cursorCol < 0 ? 0 : 5);
    EXPECT_EQ(s.cursor().col, k.cursorCol < 0 ? 0 : k.cursorCol);
  }
}

TEST(ScreenPrint, ControlCharactersAreStoredNotObeyed) {
  Screen s;
  // The explicit length is needed because construction from a plain C string stops at the first
  // NUL. These 11 bytes run through the NUL and fill columns 10 to 20, which puts the cursor at
  // 22.
  const std::string text("\x1b[2J\a\r\n\t\x9b\x7f\0z", 11);
  s.printAt(3, 10, 0x1F, text);
  for (size_t i = 0; i < text.size(); ++i)
    EXPECT_EQ(s.cell(3, 10 + i).ch, static_cast<uint8_t>(text[i])) << i;
  EXPECT_EQ(s.cursor().row, 3);
  EXPECT_EQ(s.cursor().col, 22);
  expectUntouchedOutside(s, 3, 10, 3, 20);
}

TEST(ScreenPrint, InWindowRelativeAndCutAtTheRightEdge) {
  Screen s;
  int w = s.createWindow(7, 11, 20, 68);
  s.selectWindow(w);
  s.printInWindow(10, 50, 0x74, "0123456789");  // columns 61-70: cut after 68
  EXPECT_EQ(rowText(s, 17).substr(61, 10), "01234567  ");
  EXPECT_EQ(s.cell(17, 68).attr, 0x74);
  EXPECT_EQ(s.cell(17, 69).attr, 0x07);
  EXPECT_EQ(s.cursor().row, 17);
  // A cut at the window's edge still moves the cursor: the last character written is at 68, and 68
  // + 2 = 70 is on the screen.
  EXPECT_EQ(s.cursor().col, 70);
  s.printInWindow(14, 0, 0x74, "outside");  // row 21: below the window
  s.printInWindow(-1, 0, 0x74, "outside");
  expectUntouchedOutside(s, 17, 61, 17, 68);
}

TEST(ScreenCursor, ShapeHideFlag) {
  struct Case {
    int hide, start, end;
    uint8_t wantStart;
    bool hidden;
  };
  // The start line keeps its low four bits, so 0x16 becomes 6 and 0x20 becomes 0. The hidden bit
  // 0x10 comes from a non-zero hide argument alone: hide 5 with start 4 gives 0x14.
  for (Case k : {Case{1, 0, 0, 0x10, true}, Case{0, 6, 7, 6, false}, Case{0, 0x16, 7, 6, false},
                 Case{5, 4, 7, 0x14, true}, Case{0, 0x20, 0, 0, false}}) {
    Screen s;
    s.setCursorShape(k.hide, k.start, k.end);
    EXPECT_EQ(s.cursor().startLine, k.wantStart) << k.hide << " " << k.start;
    EXPECT_EQ(s.cursor().endLine, k.end);
    EXPECT_EQ(s.cursor().hidden(), k.hidden);
  }
}

TEST(ScreenShadow, InstallWindowShadowChangesOnlyAttributes) {
  Screen s;
  s.printAt(21, 0, 0x1F, std::string(80, '#'));
  for (int r = 0; r < kRows; ++r) s.printAt(r, 69, 0x1F, "|");
  int w = s.createWindow(7, 11, 20, 68);
  s.selectWindow(w);
  s.showShadow();
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      // The shadow is the window's rectangle moved one row down and one column right: column 68 +
      // 1 from row 8, and row 20 + 1 from column 12.
      bool shaded = (c == 69 && r >= 8 && r <= 21) || (r == 21 && c >= 12 && c <= 69);
      // Column 69 is tested first because the bars were printed after the row of '#', so cell (21,
      // 69) holds '|'.
      uint8_t ch = c == 69 ? '|' : r == 21 ? '#' : ' ';
      uint8_t attr = shaded ? kShadowAttr : (c == 69 || r == 21) ? 0x1F : 0x07;
      ASSERT_EQ(s.cell(r, c), (Cell{ch, attr})) << r << "," << c;
    }
}

TEST(ScreenClear, ClearWindowFillsTheSelectedWindow) {
  Screen s;
  int w = s.createWindow(7, 11, 20, 68);
  s.setColourSet(w, 0x4E, 0x74, 0x4F, 0x4E);
  s.selectWindow(w);
  s.clearWindow();
  for (int r = 7; r <= 20; ++r)
    for (int c = 11; c <= 68; ++c) ASSERT_EQ(s.cell(r, c), (Cell{' ', 0x4E}));
  expectUntouchedOutside(s, 7, 11, 20, 68);
}

}  // namespace
}  // namespace kel::screen
