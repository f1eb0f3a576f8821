/*
 * Shows a message box over a prepared screen and checks its place, its frame and shadow, the keys
 * that close it, and that closing restores what was covered. The box is gone when messageBox
 * returns, so its looks are read from the keyboard's first recorded screen, while the restored
 * state is read from the live Screen. The tests find the box by searching for its text and frame
 * characters, so they hold whatever its exact size.
 */
#include "screen/message_box.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/fakes.h"
#include "support/screen_probe.h"

namespace kel::screen {
namespace {

using testing::ScriptedKeyboard;
using testing::rowText;

// A blank screen in the install window's normal colour.
void blankScreen(Screen& s) {
  s.setColourSet(0, 0x4E, 0x74, 0x4F, 0x4E);
  s.clearRegion(0, 0, kRows - 1, kCols - 1);
}

TEST(MessageBox, ShowsCentredBoxAndPutsBackWhatItCovered) {
  Screen s;
  blankScreen(s);
  // Neighbouring rows differ in letter and colour, so a row put back in the wrong place, or with
  // the wrong attribute, shows up in the comparison at the end.
  for (int r = 0; r < kRows; ++r) s.printAt(r, 0, static_cast<uint8_t>(0x10 + r % 8), std::string(kCols, 'a' + r % 26));
  int window = s.createWindow(7, 11, 20, 68);
  s.selectWindow(window);
  s.setCursorShape(0, 6, 7);
  s.setCursorPosition(17, 20);
  // A full copy, taken after the window and cursor are set up, to compare with once the box is
  // closed.
  const Screen before = s;

  ScriptedKeyboard kb(s);
  // The first two keys do not close the box; each costs a beep and a discard. Esc then ends it.
  kb.press(testing::charKey('y')).press(Key::Other).press(Key::Esc);
  const std::string text = "The path\\file C:\\BBS\\CATS.TXT does not exist";
  EXPECT_EQ(messageBox({s, kb}, text).kind, Key::Esc);
  EXPECT_EQ(kb.beeps(), 2);
  EXPECT_EQ(kb.discards(), 2);

  // Shown: the text on one row, centred between the frames, the hint in the
  // bottom frame, a shadow right and below.
  const Screen& shown = kb.seen().front();
  int textRow = -1, textCol = -1;
  for (int r = 0; r < kRows && textRow < 0; ++r) {
    size_t at = rowText(shown, r, 0, kCols).find(text);
    if (at != std::string::npos) textRow = r, textCol = static_cast<int>(at);
  }
  ASSERT_GE(textRow, 0);
  std::string row = rowText(shown, textRow, 0, kCols);
  // 0xBA is the frame's double vertical line. The search goes left and right from the text, so it
  // finds the box's own sides; a missing left side gives -1 and fails the check below.
  int left = static_cast<int>(row.rfind('\xBA', textCol));
  int right = static_cast<int>(row.find('\xBA', textCol));
  ASSERT_GE(left, 0);
  // Columns count from 0, so the sides of a centred box add up to kCols - 1. A difference of 1 is
  // allowed, as an odd remainder cannot be split evenly.
  EXPECT_LE(std::abs((left + right) - (kCols - 1)), 1);  // centred across
  EXPECT_LE(std::abs((textCol - left - 1) - (right - (textCol + static_cast<int>(text.size())))), 1);
  // From the text's row, follow the left side up to the corner 0xC9 and down to the corner 0xC8.
  int top = textRow, bottom = textRow;
  while (shown.cell(top, left).ch != 0xC9) --top;
  while (shown.cell(bottom, left).ch != 0xC8) ++bottom;
  EXPECT_LE(std::abs((top + bottom) - (kRows - 1)), 1);  // centred down
  EXPECT_NE(rowText(shown, bottom, left, right - left + 1).find(std::string(kMessageHint)), std::string::npos);
  // A shadow changes the attribute and keeps the character beneath. It starts one row below the
  // top, so the cell beside the top corner stays as it was.
  EXPECT_EQ(shown.cell(bottom + 1, left + 1), (Cell{before.cell(bottom + 1, left + 1).ch, kShadowAttr}));
  EXPECT_EQ(shown.cell(top + 1, right + 1), (Cell{before.cell(top + 1, right + 1).ch, kShadowAttr}));
  EXPECT_EQ(shown.cell(top, right + 1), before.cell(top, right + 1));
  EXPECT_TRUE(shown.cursor().hidden());

  // Removed: every cell, the cursor and the selection as before.
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) ASSERT_EQ(s.cell(r, c), before.cell(r, c)) << r << "," << c;
  EXPECT_EQ(s.cursor().row, 17);
  EXPECT_EQ(s.cursor().col, 20);
  EXPECT_EQ(s.cursor().startLine, 6);
  EXPECT_EQ(s.cursor().endLine, 7);
  EXPECT_TRUE(testing::isSelected(s, window));
}

TEST(MessageBox, LongTextIsBrokenIntoLinesInsideTheScreen) {
  Screen s;
  blankScreen(s);
  ScriptedKeyboard kb(s);
  kb.press(Key::Enter);
  const std::string name(52, 'N');
  // The message has 14 + 52 + 15 = 81 characters. Its first 66, up to the end of the name, must
  // stand unbroken on one row.
  EXPECT_EQ(messageBox({s, kb}, "The path\\file " + name + " does not exist").kind, Key::Enter);
  const Screen& shown = kb.seen().front();
  bool sawName = false, sawTail = false;
  for (int r = 0; r < kRows; ++r) {
    std::string row = rowText(shown, r, 0, kCols);
    sawName |= row.find("The path\\file " + name) != std::string::npos;
    sawTail |= row.find("does not exist") != std::string::npos;
  }
  EXPECT_TRUE(sawName);
  EXPECT_TRUE(sawTail);
}

}  // namespace
}  // namespace kel::screen
