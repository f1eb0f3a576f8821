/*
 * Types scripted keys into editField and checks the answer, the key that ended the editing, and
 * the screen. script() turns a compact notation into presses queued on a ScriptedKeyboard, so the
 * keys must be queued before editField is called. The keyboard records the screen at its reads:
 * seen()[n] is what stood there after n keys, and seen().back() is the state at the key that ended
 * the editing. The field is kWidth cells from kCol, and the cell just after it is checked too.
 */
#include <gtest/gtest.h>

#include <string>

#include "screen/edit_field.h"
#include "support/fakes.h"

namespace kel::screen {
namespace {

using testing::ScriptedKeyboard;
using testing::rowText;

constexpr int kRow = 17, kCol = 14, kWidth = 52;
constexpr uint8_t kNormal = 0x4E, kReverse = 0x74;

// A blank screen in the install window's normal colour.
void blankScreen(Screen& s) {
  // The colours are set before the clearing, so that the blank cells get kNormal, the colour the
  // field must have again when editing ends.
  s.setColourSet(0, kNormal, kReverse, 0x4F, kNormal);
  s.clearRegion(0, 0, kRows - 1, kCols - 1);
}

// "ab<Home><Ins>" -> keys; "<Right*3>" repeats; "<#176>" is character 176.
void script(ScriptedKeyboard& kb, const std::string& keys) {
  static const struct { const char* name; Key::Kind kind; } names[] = {
      {"BS", Key::Backspace}, {"Del", Key::Del},   {"Left", Key::Left}, {"Right", Key::Right},
      {"Home", Key::Home},    {"End", Key::End},   {"CtrlEnd", Key::CtrlEnd},
      {"Ins", Key::Ins},      {"Enter", Key::Enter}, {"Esc", Key::Esc}, {"Other", Key::Other},
      {"Closed", Key::Closed}};
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != '<') {
      kb.press(testing::charKey(static_cast<uint8_t>(keys[i])));
      continue;
    }
    // Every '<' needs a later '>'. A '<' meant as text has to be written "<#60>". Moving i to the
    // '>' makes the loop go on behind the token.
    size_t close = keys.find('>', i);
    std::string token = keys.substr(i + 1, close - i - 1);
    i = close;
    int times = 1;
    // "Left*3" gives times 3 and leaves the token "Left"; without a star the key is pressed once.
    if (size_t star = token.find('*'); star != std::string::npos) {
      times = std::stoi(token.substr(star + 1));
      token.resize(star);
    }
    for (int n = 0; n < times; ++n) {
      if (token[0] == '#') {
        kb.press(testing::charKey(static_cast<uint8_t>(std::stoi(token.substr(1)))));
        continue;
      }
      bool found = false;
      for (const auto& entry : names)
        if (token == entry.name) kb.press(entry.kind), found = true;
      // A failed ASSERT leaves script() alone, not the test that called it, so the editing then
      // runs with the keys queued so far.
      ASSERT_TRUE(found) << token;
    }
  }
}

TEST(EditField, KeySequences) {
  const std::string full(kWidth, 'a');
  struct Case {
    std::string keys;       // Enter is pressed after them
    // Trailing blanks are cut and leading ones stay: "  ab  " answers "  ab", though the cursor
    // stands at 6.
    std::string text;       // the answer
    // Runs from 0 to kWidth, one past the last cell. After "abc", 49 times Right gives 3 + 49 =
    // 52, still accepted; one more Right there is refused.
    int cursor;             // position in the field at the Enter
    bool insert;            // insert mode at the Enter
    // Keys that could do nothing, such as a letter inserted into a full field, which would push
    // out the last character. Of the characters 31, 176, 175 and 32, the first two are refused and
    // the last two typed. Del on a blank field is not refused.
    int refused;
  } cases[] = {
      {"abc", "abc", 3, false, 0},
      {"abc<Home>X", "Xbc", 1, false, 0},
      {"abc<Home><Ins>XY", "XYabc", 2, true, 0},
      {"abc<Ins><Ins><Home>X", "Xbc", 1, false, 0},
      {full + "x", full, kWidth, false, 1},
      {full + "<Home><Ins>x", full, 0, true, 1},
      {full + "<Ins>", full, kWidth, false, 1},
      {full + "<Del>", full, kWidth, false, 1},
      {full + "<Right>", full, kWidth, false, 1},
      {std::string(kWidth - 1, 'a') + "<Home><Ins>x", "x" + std::string(kWidth - 1, 'a'), 1, true, 0},
      {"<BS>", "", 0, false, 1},
      {"<Left>", "", 0, false, 1},
      {"abcd<Left><BS>", "abd", 2, false, 0},
      {"abcd<Home><Right><Del>", "acd", 1, false, 0},
      {"abcd<Home><Del><Del><Del><Del><Del>", "", 0, false, 0},
      {"abcdef<Left*3><CtrlEnd>", "abc", 3, false, 0},
      {"abc" "<Right*49><CtrlEnd>", "abc", kWidth, false, 0},
      {"ab  cd<Home><End>", "ab  cd", 6, false, 0},
      {"<Right*5><End>", "", 0, false, 0},
      {"<Right*52>", "", kWidth, false, 0},
      {"<Home>", "", 0, false, 0},
      {"  ab  ", "  ab", 6, false, 0},
      {"   ", "", 3, false, 0},
      {"a<#31><#176><#175><#32>b", "a\xAF b", 4, false, 2},
      {"a<Other>b", "ab", 2, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Screen s;
    blankScreen(s);
    ScriptedKeyboard kb(s);
    script(kb, c.keys);
    kb.press(Key::Enter);
    // The old value must be neither offered nor kept: the case "<Home>" answers an empty text.
    std::string holder = "old";
    Key end = editField({s, kb}, kRow, kCol, kWidth, holder, kReverse);
    EXPECT_EQ(end.kind, Key::Enter);
    EXPECT_EQ(holder, c.text);
    const Screen& atEnter = kb.seen().back();
    EXPECT_EQ(atEnter.cursor().row, kRow);
    EXPECT_EQ(atEnter.cursor().col, kCol + c.cursor);
    EXPECT_FALSE(atEnter.cursor().hidden());
    EXPECT_EQ(atEnter.cursor().startLine, c.insert ? kHalfBlockStart : kUnderlineStart);
    EXPECT_EQ(atEnter.cursor().endLine, 7);
    EXPECT_EQ(kb.beeps(), c.refused);
    EXPECT_EQ(kb.discards(), c.refused);
  }
}

TEST(EditField, EscAndClosedEndTheEditingKeepingTheText) {
  for (Key::Kind last : {Key::Esc, Key::Closed}) {
    Screen s;
    blankScreen(s);
    ScriptedKeyboard kb(s);
    // The text behind the ending key must stay queued, which is why finished() is false below. The
    // two blanks after "keep" are cut, as they are with Enter.
    kb.type("keep  ").press(last).type("never read");
    std::string holder;
    EXPECT_EQ(editField({s, kb}, kRow, kCol, kWidth, holder, kReverse).kind, last);
    EXPECT_EQ(holder, "keep");
    EXPECT_FALSE(kb.finished());
  }
}

TEST(EditField, CellsColoursAndCursor) {
  Screen s;
  blankScreen(s);
  s.setCursorShape(1, 0x10, 0);  // hidden, as during the run
  s.printAt(kRow, kCol + kWidth, 0x1F, "!");  // the cell after the field
  ScriptedKeyboard kb(s);
  kb.type("ab").press(Key::Ins).press(Key::Enter);
  testing::RecordingDisplay display;
  std::string holder;
  editField({s, kb, &display}, kRow, kCol, kWidth, holder, kReverse);
  // Four reads: a, b, Ins and Enter.
  EXPECT_EQ(display.forced(), 4);  // before every read

  // At the start: the blank field in the reverse colour, a visible underline
  // on its first cell.
  const Screen& first = kb.seen().front();
  for (int c = kCol; c < kCol + kWidth; ++c)
    EXPECT_EQ(first.cell(kRow, c), (Cell{' ', kReverse})) << c;
  EXPECT_EQ(first.cell(kRow, kCol + kWidth), (Cell{'!', 0x1F}));
  EXPECT_EQ(first.cursor().col, kCol);
  EXPECT_FALSE(first.cursor().hidden());
  EXPECT_EQ(first.cursor().startLine, kUnderlineStart);
  // Index 2 is the read after "a" and "b", so both letters are already on the screen, in the
  // field's colour.
  EXPECT_EQ(rowText(kb.seen()[2], kRow, kCol, 3), "ab ");
  EXPECT_EQ(kb.seen()[2].cell(kRow, kCol + 1).attr, kReverse);

  // At the end: the text stays, in the colour the first cell had; the cursor
  // is hidden again and an underline.
  EXPECT_EQ(s.cell(kRow, kCol), (Cell{'a', kNormal}));
  EXPECT_EQ(s.cell(kRow, kCol + 1), (Cell{'b', kNormal}));
  for (int c = kCol + 2; c < kCol + kWidth; ++c) EXPECT_EQ(s.cell(kRow, c), (Cell{' ', kNormal})) << c;
  EXPECT_EQ(s.cell(kRow, kCol + kWidth), (Cell{'!', 0x1F}));
  EXPECT_TRUE(s.cursor().hidden());
  // The mask drops the 0x10 that hides the cursor, leaving the scan line to compare.
  EXPECT_EQ(s.cursor().startLine & 0x0F, kUnderlineStart);
  EXPECT_EQ(s.cursor().endLine, kUnderlineEnd);
}

}  // namespace
}  // namespace kel::screen
